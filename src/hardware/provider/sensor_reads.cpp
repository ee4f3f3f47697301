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

bool IsRuntimeSuspended(const SysfsFile& runtimeStatus) {
  const auto text = runtimeStatus.Read(64);
  if (!text) return false;
  const std::string_view status = Trim(*text);
  // "suspending" too: a read in the middle of suspending would resume the device.
  return status == "suspended" || status == "suspending";
}

SensorRead UnlessSuspended(std::shared_ptr<SysfsFile> runtimeStatus, SensorRead inner) {
  return [status = std::move(runtimeStatus), read = std::move(inner)]() -> std::optional<double> {
    if (IsRuntimeSuspended(*status)) return std::nullopt;
    return read();
  };
}

}  // namespace quarnel::provider
