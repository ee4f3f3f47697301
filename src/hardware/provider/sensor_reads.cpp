// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensor_reads.h"

#include <algorithm>

#include "value_parser.h"

namespace quarnel::provider {

// The file is opened once. The shared pointer keeps it alive inside the copyable std::function,
// and each call reads it again. For example, "45000" with divisor 1000 reads as 45.0.
std::optional<SensorRead> ScaledFileRead(const std::filesystem::path& path, double divisor) {
  auto file = std::make_shared<SysfsFile>(path);
  if (!file->IsOpen()) return std::nullopt;
  return SensorRead([file, divisor]() -> std::optional<double> {
    const auto text = file->Read(64);
    if (!text) return std::nullopt;
    const auto value = ParseInteger(*text);
    if (!value) return std::nullopt;
    return static_cast<double>(*value) / divisor;
  });
}

// Only the files that open at build time are kept. Each call takes the highest value among those
// that parse, so 52000, an unreadable file and 61000 with divisor 1000 give 61.0.
std::optional<SensorRead> HottestFileRead(const std::vector<std::filesystem::path>& paths,
                                          double divisor) {
  std::vector<std::shared_ptr<SysfsFile>> files;
  for (const auto& path : paths) {
    auto file = std::make_shared<SysfsFile>(path);
    if (file->IsOpen()) files.push_back(std::move(file));
  }
  if (files.empty()) return std::nullopt;
  return SensorRead([files = std::move(files), divisor]() -> std::optional<double> {
    std::optional<double> highest;
    for (const auto& file : files) {
      const auto text = file->Read(64);
      const auto value = text ? ParseInteger(*text) : std::nullopt;
      if (!value) continue;
      const double scaled = static_cast<double>(*value) / divisor;
      if (!highest || scaled > *highest) highest = scaled;
    }
    return highest;
  });
}

// No file is kept open, so this costs an open and a close per call.
std::optional<double> ReadScaledOnce(const std::filesystem::path& path, double divisor) {
  const auto text = ReadTextOnce(path, 64);
  const auto value = text ? ParseInteger(*text) : std::nullopt;
  if (!value) return std::nullopt;
  return static_cast<double>(*value) / divisor;
}

int RuntimePower::AddAsker() {
  served_.push_back(false);
  return static_cast<int>(served_.size()) - 1;
}

bool RuntimePower::Suspended(int asker) {
  if (!file_.IsOpen()) return false;
  const auto index = static_cast<std::size_t>(asker);
  // The time compared is now_, as set by Refreshed, not a clock. Without a refresh, readAt_ and
  // now_ both stay zero and age never triggers a read.
  if (!known_ || served_[index] || now_ - readAt_ >= kStateKept) {
    Read();
    known_ = true;
    readAt_ = now_;
    std::fill(served_.begin(), served_.end(), false);
  }
  served_[index] = true;
  return suspended_;
}

// Only known_ is cleared, so the first Suspended of the first cycle reads again no matter what
// this answered.
bool RuntimePower::SuspendedNow() {
  known_ = false;
  return Read();
}

bool RuntimePower::Read() {
  const auto text = file_.Read(64);
  const std::string_view status = text ? Trim(*text) : std::string_view();
  // "suspending" too: a read in the middle of suspending would resume the device.
  suspended_ = status == "suspended" || status == "suspending";
  return suspended_;
}

// The asker number is taken once, when the read is wrapped. The shared power means all readings of
// one device share one state.
SensorRead UnlessSuspended(const std::shared_ptr<RuntimePower>& power, SensorRead inner) {
  return [power, asker = power->AddAsker(), read = std::move(inner)]() -> std::optional<double> {
    if (power->Suspended(asker)) return std::nullopt;
    return read();
  };
}

}  // namespace quarnel::provider
