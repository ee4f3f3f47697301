// SPDX-License-Identifier: GPL-3.0-or-later
// SetupAPI's serial ports (every device with the COM port interface, with its PortName),
// each with the USB device it belongs to through the configuration manager. The roots are
// Linux's and have no meaning here.
#include <windows.h>
// After windows.h:
#include <cfgmgr32.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "device/serial_port_enumeration.h"
#include "device/usb_instance_id.h"

namespace quarnel {

namespace {

// GUID_DEVINTERFACE_COMPORT, spelled out so no header has to define it in this file.
constexpr GUID kComPortInterface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

std::string Utf8(const std::wstring& wide) {
  const std::u8string text = std::filesystem::path(wide).u8string();
  return std::string(text.begin(), text.end());
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string InstanceId(DEVINST node) {
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
  return Upper(Utf8(id));
}

// The USB device a port's node belongs to: the node itself for a CDC port driven whole,
// its parent for one interface of a composite device ("USB\VID_..&PID_..&MI_00\..") or for
// a port below a USB serial adapter's bus driver.
std::string UsbDeviceOf(DEVINST node) {
  for (int depth = 0; depth < 4; ++depth) {
    const std::string id = InstanceId(node);
    if (id.starts_with("USB\\") && id.find("&MI_") == std::string::npos) return id;
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return {};
    node = parent;
  }
  return {};
}

std::string PortName(HDEVINFO set, SP_DEVINFO_DATA& info) {
  HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return Utf8(name);
}

// COM2 before COM10, as a person counts them.
bool ComesBefore(const SerialPortInfo& a, const SerialPortInfo& b) {
  const auto number = [](const std::string& name) {
    const auto digits = name.find_first_of("0123456789");
    return digits == std::string::npos ? 0UL : std::strtoul(name.c_str() + digits, nullptr, 10);
  };
  const auto na = number(a.path);
  const auto nb = number(b.path);
  return na != nb ? na < nb : a.path < b.path;
}

}  // namespace

std::optional<std::vector<SerialPortInfo>> EnumerateSerialPorts(
    const std::filesystem::path& /*sysfsRoot*/, const std::filesystem::path& /*devRoot*/) {
  HDEVINFO set = SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<SerialPortInfo> ports;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &info); ++index) {
    SerialPortInfo port;
    port.path = PortName(set, info);
    if (port.path.empty()) continue;
    port.usbDevpath = UsbDeviceOf(info.DevInst);
    port.usbId = UsbIdOfInstance(port.usbDevpath);
    if (port.usbId.empty()) port.usbDevpath.clear();
    ports.push_back(std::move(port));
  }
  SetupDiDestroyDeviceInfoList(set);
  std::sort(ports.begin(), ports.end(), ComesBefore);
  return ports;
}

SerialPortInfo UsbDeviceOfTty(const std::filesystem::path& sysfsRoot, const std::string& ttyName) {
  SerialPortInfo found;
  if (const auto ports = EnumerateSerialPorts(sysfsRoot, {})) {
    for (const SerialPortInfo& port : *ports) {
      if (Upper(port.path) != Upper(ttyName)) continue;
      found.usbDevpath = port.usbDevpath;
      found.usbId = port.usbId;
    }
  }
  return found;
}

std::string TtyNameOfPort(const std::string& portPath) {
  std::string name = portPath;
  if (name.starts_with("\\\\.\\") || name.starts_with("\\\\?\\")) name.erase(0, 4);
  return Upper(name);
}

std::string PortIdentity(const std::string& portPath) { return TtyNameOfPort(portPath); }

}  // namespace quarnel
