#include "device/usb_notice.h"

namespace quarnel {
namespace {

// Four upper-case hex digits, or nothing when `id` is not a 16-bit hex number. udev's
// PRODUCT property leaves out leading zeros, sysfs and ID_VENDOR_ID do not.
std::optional<std::string> NormaliseId(std::string_view id) {
  if (id.empty() || id.size() > 4) return std::nullopt;
  std::string out(4 - id.size(), '0');
  for (const char c : id) {
    if (c >= '0' && c <= '9') {
      out += c;
    } else if (c >= 'a' && c <= 'f') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'F') {
      out += c;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// A serial that would break the name's '#'-separated fields, or is not plain text, is not
// used; the port path names the device instead.
bool IsPlainWord(std::string_view text) {
  if (text.empty() || text.size() > 126) return false;
  for (const char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '#' || c == '\\' || c == '/' || c == '&') return false;
  }
  return true;
}

bool ContainsAfterFirst(std::string_view name, std::string_view id) {
  const auto at = name.find(id);
  return at != std::string_view::npos && at > 0;
}

}  // namespace

std::optional<UsbIds> ParseUsbProductProperty(std::string_view product) {
  const auto first = product.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = product.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  UsbIds ids{std::string(product.substr(0, first)),
             std::string(product.substr(first + 1, second - first - 1))};
  if (!NormaliseId(ids.vendorId) || !NormaliseId(ids.productId)) return std::nullopt;
  return ids;
}

std::string InterfaceNameFor(const UsbEvent& event) {
  const auto vendor = NormaliseId(event.vendorId);
  const auto product = NormaliseId(event.productId);
  if (!vendor || !product) return {};
  std::string instance;
  if (IsPlainWord(event.serial)) {
    instance = event.serial;
  } else {
    const auto slash = event.usbDevpath.find_last_of('/');
    instance = slash == std::string::npos ? event.usbDevpath : event.usbDevpath.substr(slash + 1);
  }
  return "\\\\?\\USB#VID_" + *vendor + "&PID_" + *product + "#" + instance +
         "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

std::optional<DeviceNotice> NoticeFor(const UsbEvent& event) {
  DeviceNoticeKind kind;
  if (event.subsystem == "usb" && event.action == "remove") {
    kind = DeviceNoticeKind::kRemoval;
  } else if (event.subsystem == "tty" && event.action == "add") {
    kind = DeviceNoticeKind::kArrival;
  } else {
    return std::nullopt;
  }
  std::string name = InterfaceNameFor(event);
  if (name.empty()) return std::nullopt;
  return DeviceNotice{kind, std::move(name), event.usbDevpath};
}

NoticeAction ClassifyNotice(const DeviceNotice& notice) {
  if (notice.kind == DeviceNoticeKind::kArrival) {
    return ContainsAfterFirst(notice.interfaceName, kSerialDisplayId) ? NoticeAction::kRescan
                                                                      : NoticeAction::kNone;
  }
  if (ContainsAfterFirst(notice.interfaceName, kHidDisplayId)) return NoticeAction::kDropHidDevice;
  if (ContainsAfterFirst(notice.interfaceName, kSerialDisplayId)) {
    return NoticeAction::kCloseSerialDevice;
  }
  return NoticeAction::kNone;
}

}  // namespace quarnel
