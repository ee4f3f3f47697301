// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensor_reads.h"

#include "value_parser.h"

namespace quarnel::provider {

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

std::optional<double> ReadScaledOnce(const std::filesystem::path& path, double divisor) {
  const auto text = ReadTextOnce(path, 64);
  const auto value = text ? ParseInteger(*text) : std::nullopt;
  if (!value) return std::nullopt;
  return static_cast<double>(*value) / divisor;
}

}  // namespace quarnel::provider
