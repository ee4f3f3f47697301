// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpu_engines.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <tuple>

namespace quarnel::provider {
namespace {

// The hexadecimal number after prefix ("luid_0x"), and the text after it.
template <typename Number>
bool TakeHex(std::string_view& text, std::string_view prefix, Number& value) {
  // The prefix carries "0x" because from_chars in base 16 does not accept it. Parsing stops at the
  // first non-hex character: "_0x0000C5D3_phys_0" yields 0xC5D3 and leaves "_phys_0". Values wider
  // than 32 bits fail, and going through uint32_t lets a high part of 0xFFFFFFFF become -1 in the
  // signed field.
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  std::uint64_t parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
  if (result.ec != std::errc() || result.ptr == text.data() || parsed > 0xFFFFFFFFu) return false;
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  value = static_cast<Number>(static_cast<std::uint32_t>(parsed));
  return true;
}

bool TakeDecimal(std::string_view& text, std::string_view prefix, unsigned& value) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  // The parse fails when no digit follows the prefix or when the number overflows unsigned.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  return true;
}

}  // namespace

std::map<AdapterLuid, double> GpuLoadByAdapter(
    const std::vector<std::pair<std::string, double>>& engineInstances) {
  // (adapter, physical adapter, engine) -> summed load
  std::map<std::tuple<AdapterLuid, unsigned, unsigned>, double> engines;
  for (const auto& [name, load] : engineInstances) {
    std::string_view text = name;
    // Searching for the LUID skips the leading "pid_…" part, so instances of the same engine from
    // different processes share one key.
    const std::size_t luidAt = text.find("luid_0x");
    if (luidAt == std::string_view::npos) continue;
    text.remove_prefix(luidAt);
    AdapterLuid luid;
    unsigned phys = 0;
    unsigned engine = 0;
    // The rest of the name must be exactly "_engtype_3D", so other engine types drop out. The
    // !(load >= 0.0) test rejects both negative loads and NaN.
    if (!TakeHex(text, "luid_0x", luid.first) || !TakeHex(text, "_0x", luid.second) ||
        !TakeDecimal(text, "_phys_", phys) || !TakeDecimal(text, "_eng_", engine) ||
        text != "_engtype_3D" || !(load >= 0.0)) {
      continue;
    }
    engines[{luid, phys, engine}] += load;
  }
  std::map<AdapterLuid, double> adapters;
  for (const auto& [key, load] : engines) {
    double& busiest = adapters[std::get<0>(key)];
    // Each engine's sum is capped at 100 before the maximum is taken, and a new adapter entry
    // starts at 0. For example, engine 0 at 60 + 50 and engine 1 at 30 give the adapter 100.
    busiest = std::max(busiest, std::min(load, 100.0));
  }
  return adapters;
}

}  // namespace quarnel::provider
