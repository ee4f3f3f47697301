// SPDX-License-Identifier: GPL-3.0-or-later
// Parsers for the small text values of sysfs and procfs. Every parser returns nothing for
// input it cannot read whole, so a garbage file never turns into a made-up number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/key_value.h"
#include "text/trim.h"

namespace quarnel::provider {

// Shared with the settings and the inventory readers.
using text::Trim;
using text::UdevProperty;

// A whole decimal integer, surrounding whitespace allowed; nothing on overflow.
std::optional<std::int64_t> ParseInteger(std::string_view text);

// A whole decimal number such as "3593.105".
std::optional<double> ParseDecimal(std::string_view text);

// The value of the first line "key<spaces or tabs>: value" (the /proc/cpuinfo form).
std::optional<std::string> ColonField(std::string_view text, std::string_view key);

// True for the firmware texts that stand for "no value" (board and memory fields).
bool IsPlaceholder(std::string_view text);

}  // namespace quarnel::provider
