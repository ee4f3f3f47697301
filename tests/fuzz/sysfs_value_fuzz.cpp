// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the parsers of sysfs, procfs and udev texts: any bytes a kernel
// driver, a broken firmware table or a corrupt udev database can hold must parse to a value
// or to nothing, never crash, and a number read must be the number written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/key_value.h"
#include "text/trim.h"
#include "value_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace quarnel;

  if (const auto integer = provider::ParseInteger(text)) {
    // What was read must survive being written and read again.
    if (provider::ParseInteger(std::to_string(*integer)) != integer) std::abort();
  }
  if (const auto decimal = provider::ParseDecimal(text)) {
    if (!std::isfinite(*decimal)) std::abort();
  }
  for (std::string_view key : {"cpu MHz", "model name", "MemTotal"}) {
    if (const auto field = provider::ColonField(text, key)) {
      if (field->size() > text.size()) std::abort();
    }
  }
  provider::IsPlaceholder(text);
  for (std::string_view key : {"ID_MODEL_FROM_DATABASE", "MEMORY_DEVICE_0_SIZE"}) {
    if (const auto value = text::UdevProperty(text, key)) {
      if (value->size() > text.size() || text::Trim(*value) != *value) std::abort();
    }
  }
  return 0;
}
