// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's sound devices: ALSA's card list.
#pragma once

#include <string>
#include <vector>

namespace quarnel {

class DeviceDatabase;

// Every card in <root>/proc/asound/cards, in card order, named as `lspci` or `lsusb`
// names its device (the hardware database, see DeviceDatabase), else by ALSA's long name;
// empty when the file is missing or lists no card.
std::vector<std::string> ReadSoundDeviceNames(const std::string& root = "/");
std::vector<std::string> ReadSoundDeviceNames(const std::string& root, DeviceDatabase& database);

// The same from the file's content.
std::vector<std::string> ParseAsoundCards(const std::string& content);

}  // namespace quarnel
