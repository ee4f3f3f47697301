#include "device/hid_report.h"

namespace quarnel {
namespace {

std::uint8_t LowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

std::uint8_t HighByte(std::int32_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> 8) & 0xFFu);
}

void PutBlock(HidReport& report, std::size_t at, std::int32_t temperature, std::int32_t load,
              std::int32_t clock, std::int32_t fan, std::int32_t power) {
  report[at] = LowByte(temperature);
  report[at + 1] = LowByte(load);
  report[at + 2] = HighByte(clock);
  report[at + 3] = LowByte(clock);
  report[at + 4] = HighByte(fan);
  report[at + 5] = LowByte(fan);
  report[at + 6] = HighByte(power);
  report[at + 7] = LowByte(power);
}

}  // namespace

HidReport BuildHidReport(const HidReportValues& values) {
  HidReport report{};
  report[1] = 0x40;
  PutBlock(report, 2, values.cpuTemperature, values.cpuLoad, values.cpuClock, values.cpuFan,
           values.cpuPower);
  PutBlock(report, 10, values.gpuTemperature, values.gpuLoad, values.gpuClock, values.gpuFan,
           values.gpuPower);
  return report;
}

}  // namespace quarnel
