// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/usb_notice.h"

#include "device/display_models.h"

namespace quarnel {
namespace {

// A serial that would break the name's '#'-separated fields, or is not plain text, is not
// used; the port path names the device instead.
bool IsPlainWord(std::string_view text) {
  // The limit is 126 bytes. If char is signed, a byte of 0x80 or above is negative and is rejected
  // by the first test, so only printable ASCII without spaces passes.
  if (text.empty() || text.size() > 126) return false;
  for (const char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '#' || c == '\\' || c == '/' || c == '&') return false;
  }
  return true;
}

bool ContainsAfterFirst(std::string_view name, std::string_view id) {
  const auto at = name.find(id);
  // A match at index 0 does not count, so the ids must come after the name's first character.
  return at != std::string_view::npos && at > 0;
}

// Whether the name carries the ids of a model of that protocol.
bool Names(std::string_view name, DisplayProtocol protocol) {
  // Every model in kDisplayModels is tried, and the first one of that protocol whose ids appear in
  // the name decides.
  for (const DisplayModel& model : kDisplayModels) {
    if (model.protocol == protocol &&
        ContainsAfterFirst(name, InterfaceIdText(model.vendorId, model.productId))) {
      return true;
    }
  }
  return false;
}

}  // namespace

// "2e3c/5740/100" gives vendor "2e3c" and product "5740"; the release after the second slash is
// not checked, and a text with fewer than two slashes gives nothing.
std::optional<UsbIds> ParseUsbProductProperty(std::string_view product) {
  const auto first = product.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = product.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  UsbIds ids{std::string(product.substr(0, first)),
             std::string(product.substr(first + 1, second - first - 1))};
  if (!ParseUsbIdHex(ids.vendorId) || !ParseUsbIdHex(ids.productId)) return std::nullopt;
  return ids;
}

std::string InterfaceNameFor(const UsbEvent& event) {
  const auto vendor = ParseUsbIdHex(event.vendorId);
  const auto product = ParseUsbIdHex(event.productId);
  if (!vendor || !product) return {};
  std::string instance;
  if (IsPlainWord(event.serial)) {
    instance = event.serial;
  } else {
    // Without a usable serial, the port path names the device: "/devices/pci0000:00/.../1-1.2"
    // gives "1-1.2", and a devpath without a slash is used whole.
    const auto slash = event.usbDevpath.find_last_of('/');
    instance = slash == std::string::npos ? event.usbDevpath : event.usbDevpath.substr(slash + 1);
  }
  return "\\\\?\\USB#" + InterfaceIdText(*vendor, *product) + "#" + instance +
         "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

std::optional<DeviceNotice> NoticeFor(const UsbEvent& event) {
  DeviceNoticeKind kind;
  // The action and subsystem must match exactly, so "bind", "change" and a usb "add" give no
  // notice.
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
    return Names(notice.interfaceName, DisplayProtocol::kSerialFrames) ? NoticeAction::kRescan
                                                                       : NoticeAction::kNone;
  }
  // Removals are checked against HID models first, so a name that matches models of both protocols
  // drops the HID handle and closes no serial ports.
  if (Names(notice.interfaceName, DisplayProtocol::kHidReport)) {
    return NoticeAction::kDropHidDevice;
  }
  if (Names(notice.interfaceName, DisplayProtocol::kSerialFrames)) {
    return NoticeAction::kCloseSerialDevice;
  }
  return NoticeAction::kNone;
}

}  // namespace quarnel
