// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpu_usage.h"

#include "rate_window.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace {
constexpr std::size_t kIdle = 3;
constexpr std::size_t kIowait = 4;
}  // namespace

std::optional<CpuTicks> ParseCpuTicks(std::string_view procStat) {
  const std::size_t end = procStat.find('\n');
  std::string_view line = procStat.substr(0, end);
  if (line.size() < 4 || line.substr(0, 4) != "cpu ") return std::nullopt;
  line.remove_prefix(4);
  CpuTicks ticks;
  std::size_t count = 0;
  while (count < ticks.fields.size()) {
    line = Trim(line);
    if (line.empty()) break;
    const std::size_t space = line.find(' ');
    const auto value = ParseInteger(line.substr(0, space));
    if (!value || *value < 0) return std::nullopt;
    ticks.fields[count++] = static_cast<std::uint64_t>(*value);
    if (space == std::string_view::npos) break;
    line.remove_prefix(space);
  }
  if (count < 4) return std::nullopt;
  return ticks;
}

void CpuUsage::AddSample(const CpuTicks& ticks, std::chrono::nanoseconds now) {
  if (!IsDue(now)) return;
  if (base_) {
    // Counters can step back (a processor taken offline takes its ticks with it, and
    // iowait is known to decrease); such a field counts as no time passed, never as a
    // huge unsigned delta.
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
    for (std::size_t i = 0; i < ticks.fields.size(); ++i) {
      const std::uint64_t before = base_->fields[i];
      const std::uint64_t delta = ticks.fields[i] > before ? ticks.fields[i] - before : 0;
      total += delta;
      if (i == kIdle || i == kIowait) idle += delta;
    }
    if (total == 0) {
      percent_.reset();
    } else {
      percent_ = 100.0 * static_cast<double>(total - idle) / static_cast<double>(total);
    }
  }
  base_ = ticks;
  baseTime_ = now;
}

bool CpuUsage::IsDue(std::chrono::nanoseconds now) const {
  return !base_ || now - baseTime_ >= kMinimumRateWindow;
}

void CpuUsage::AddFailure() { percent_.reset(); }

}  // namespace quarnel::provider
