// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_info.h"

#include <limits>

#include "sdk_abi.h"
#include "sysfs_file.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace {

// Far more than any board has; bounds the loop over a corrupt count.
constexpr std::int64_t kMaxModules = 256;

int TypeCode(std::string_view type) {
  if (type == "DDR3") return sdk::kMemoryDdr3;
  if (type == "DDR4") return sdk::kMemoryDdr4;
  if (type == "DDR5") return sdk::kMemoryDdr5;
  return 0;
}

// A sum too large for int becomes -1, the struct's value for an unknown size, instead of wrapping;
// for example 3,000,000,000 MB gives -1.
int ClampToInt(std::int64_t value) {
  return value > std::numeric_limits<int>::max() ? -1 : static_cast<int>(value);
}

bool ReadFromUdev(const std::filesystem::path& root, MemoryInfo& info) {
  const auto record = ReadTextOnce(root / "run/udev/data/+dmi:id");
  if (!record) return false;
  const auto count = ParseInteger(UdevProperty(*record, "MEMORY_ARRAY_NUM_DEVICES").value_or(""));
  if (!count || *count <= 0) return false;
  std::int64_t totalMb = 0;
  bool typeSet = false;
  // Slots are numbered from 0, and the corrupt-count bound applies here: a count of 1000 visits
  // only slots 0 to 255.
  for (std::int64_t slot = 0; slot < std::min(*count, kMaxModules); ++slot) {
    const std::string prefix = "MEMORY_DEVICE_" + std::to_string(slot) + "_";
    const auto present = UdevProperty(*record, prefix + "PRESENT");
    const auto bytes = ParseInteger(UdevProperty(*record, prefix + "SIZE").value_or(""));
    // Only PRESENT "0" skips a slot; a slot with no PRESENT property still counts if its SIZE is a
    // positive integer.
    if ((present && *present == "0") || !bytes || *bytes <= 0) continue;
    // Integer division in MiB: 8589934592 bytes adds 8192, while a size under 1 MiB adds 0.
    totalMb += *bytes / (1024 * 1024);
    // The type comes from the first counted module only; later modules of another type do not
    // change it.
    if (!typeSet) {
      info.type = TypeCode(UdevProperty(*record, prefix + "TYPE").value_or(""));
      typeSet = true;
    }
    const std::string part = UdevProperty(*record, prefix + "PART_NUMBER").value_or("");
    if (!IsPlaceholder(part)) info.partNumbers.push_back(part);
  }
  if (totalMb <= 0) return false;
  info.sizeMb = ClampToInt(totalMb);
  return true;
}

}  // namespace

MemoryInfo ReadMemoryInfo(const std::filesystem::path& root) {
  MemoryInfo info;
  if (ReadFromUdev(root, info)) return info;
  // A failed udev read may already have set type or part numbers, so they are reset before the
  // size fallback.
  info = MemoryInfo{};
  if (const auto meminfo = ReadTextOnce(root / "proc/meminfo")) {
    std::string total = ColonField(*meminfo, "MemTotal").value_or("");
    // "16314292 kB" loses its unit to become "16314292", and 16314292 / 1024 gives 15931 MB.
    if (total.size() > 3 && total.compare(total.size() - 3, 3, " kB") == 0) {
      total.resize(total.size() - 3);
    }
    if (const auto kb = ParseInteger(total); kb && *kb > 0) info.sizeMb = ClampToInt(*kb / 1024);
  }
  return info;
}

}  // namespace quarnel::provider
