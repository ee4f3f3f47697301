// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/usb_instance_id.h"

#include <algorithm>
#include <cctype>

#include "device/port_choice.h"

namespace quarnel {
namespace {

// std::toupper is handed each byte as unsigned char, because a byte of 0x80 or above in a signed
// char would pass it a negative value; only ASCII letters change, so the fields and the '#' and
// '\' separators are found the same way in any case.
std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// The hex digits after "VID_" or "PID_", up to the next separator.
std::string_view Field(std::string_view upperName, std::string_view tag) {
  const auto at = upperName.find(tag);
  if (at == std::string_view::npos) return {};
  const auto start = at + tag.size();
  // A field ends at '&', '#' or '\', or at the end of the text; in "USB\VID_2E3C&PID_5740\0123"
  // the tag "VID_" yields "2E3C" and "PID_" yields "5740".
  const auto end = upperName.find_first_of("&#\\", start);
  return upperName.substr(start, end == std::string_view::npos ? end : end - start);
}

}  // namespace

std::string UsbIdOfInstance(std::string_view instanceId) {
  const std::string upper = Upper(instanceId);
  const std::string_view vendor = Field(upper, "VID_");
  const std::string_view product = Field(upper, "PID_");
  // A missing tag or an empty field gives no id; what counts as a valid id is left to UsbIdText.
  if (vendor.empty() || product.empty()) return {};
  return UsbIdText(vendor, product);
}

std::string InstanceOfInterface(std::string_view interfaceName) {
  constexpr std::string_view kPrefix = "\\\\?\\";
  if (!interfaceName.starts_with(kPrefix)) return {};
  std::string rest = Upper(interfaceName.substr(kPrefix.size()));
  if (!rest.starts_with("USB#")) return {};
  // The class GUID is the last field; a name without one is the instance id itself.
  if (const auto last = rest.rfind('#');
      last != std::string::npos && last + 1 < rest.size() && rest[last + 1] == '{') {
    rest.erase(last);
  }
  if (std::count(rest.begin(), rest.end(), '#') < 2) return {};
  std::replace(rest.begin(), rest.end(), '#', '\\');
  return rest;
}

std::optional<DeviceNotice> NoticeForInterface(DeviceNoticeKind kind,
                                               std::string_view interfaceName) {
  std::string instance = InstanceOfInterface(interfaceName);
  if (instance.empty()) return std::nullopt;
  return DeviceNotice{kind, std::string(interfaceName), std::move(instance)};
}

}  // namespace quarnel
