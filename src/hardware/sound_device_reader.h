// The machine's sound devices: ALSA's card list.
#pragma once

#include <string>
#include <vector>

namespace quarnel {

// The long name of every card in <root>/proc/asound/cards, in card order; empty when the
// file is missing or lists no card.
std::vector<std::string> ReadSoundDeviceNames(const std::string& root = "/");

// The same from the file's content.
std::vector<std::string> ParseAsoundCards(const std::string& content);

}  // namespace quarnel
