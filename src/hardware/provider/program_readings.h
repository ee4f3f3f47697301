// SPDX-License-Identifier: GPL-3.0-or-later
// Readings published by the sensor programs a machine's owner may already run (HWiNFO's
// shared memory, LibreHardwareMonitor's web server), in one form: what hardware each
// belongs to, its class and label, and its value in the unit of its class. Where the
// system itself offers no reading (a processor's temperature on Windows without a driver
// of our own), the value comes from these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::provider {

enum class HardwareKind { kProcessor, kMainboard, kGpu, kOther };

struct ProgramReading {
  HardwareKind kind = HardwareKind::kOther;
  std::string hardware;  // the program's name of the chip or device
  int sensorClass = 0;   // sdk::kSensor...
  std::string label;
  double value = 0.0;  // °C, RPM, W, %, MHz
};

// The reading that stands for a value of one hardware kind: the first of the labels the
// programs give the whole part ("CPU Package", "Core (Tctl/Tdie)", "GPU Temperature", ...),
// else for fans the one labelled for the processor, else the first spinning, else the
// first of that kind and class. Offsets ("Distance to TjMax") are never taken. Nothing
// when the programs publish no such reading.
std::optional<std::size_t> ChooseReading(const std::vector<ProgramReading>& readings,
                                         HardwareKind kind, int sensorClass);

// "45.3 °C", "54,0 °C", "1200 RPM", "87.6 °F": the number in the class's unit (°F turned
// into °C for temperatures); nothing for text that does not start with a number.
std::optional<double> ParseProgramValue(std::string_view text, int sensorClass);

}  // namespace quarnel::provider
