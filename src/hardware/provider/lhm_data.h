// SPDX-License-Identifier: GPL-3.0-or-later
// LibreHardwareMonitor's web server document (http://localhost:8085/data.json once its
// user switched the server on): a tree of nodes with "Text", "ImageURL", "Children" and,
// on sensors, "Value" as the program shows it ("45.3 °C", "54,0 °C" in a German locale);
// newer versions add "SensorId" ("/amdcpu/0/temperature/2") and "Type" ("Temperature").
// Hardware nodes carry an icon by kind (images_icon/cpu.png, mainboard.png, nvidia.png);
// sensors hang below a group node per type ("Temperatures", "Fans", "Powers", ...).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "program_readings.h"

namespace quarnel::provider {

// The readings of the classes the display shows; nothing when the text is not such a
// document.
std::optional<std::vector<ProgramReading>> ParseLhmData(std::string_view json);

}  // namespace quarnel::provider
