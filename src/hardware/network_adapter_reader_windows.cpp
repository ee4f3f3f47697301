// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the adapters GetAdaptersAddresses lists, by their drivers' descriptions
// ("Intel(R) Ethernet Controller I225-V"). The root and the hardware database are Linux's.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "hardware/network_adapter_reader.h"
#include "wide_text.h"

namespace quarnel {
namespace {

struct Adapter {
  ULONG index;
  bool up;
  std::string name;
};

std::vector<Adapter> ListAdapters() {
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                      GAA_FLAG_SKIP_UNICAST;
  ULONG bytes = 16 * 1024;
  std::vector<std::byte> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list may grow between the size asked for and the second call.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(bytes);
    result = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &bytes);
  }
  std::vector<Adapter> adapters;
  if (result != NO_ERROR) return adapters;
  for (auto* entry = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); entry != nullptr;
       entry = entry->Next) {
    // Neither the loopback nor a tunnel (Teredo, 6to4, IP-HTTPS) has hardware behind it.
    if (entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK || entry->IfType == IF_TYPE_TUNNEL) continue;
    std::string name =
        windows::Utf8FromWide(entry->Description != nullptr ? entry->Description : L"");
    if (name.empty()) {
      name = windows::Utf8FromWide(entry->FriendlyName != nullptr ? entry->FriendlyName : L"");
    }
    if (name.empty()) continue;
    adapters.push_back({entry->IfIndex, entry->OperStatus == IfOperStatusUp, std::move(name)});
  }
  return adapters;
}

}  // namespace

// The first adapter by interface index that is connected, else the first at all.
std::string ReadNetworkAdapterName(const std::string& /*root*/) {
  std::vector<Adapter> adapters = ListAdapters();
  std::stable_sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
    return a.up != b.up ? a.up : a.index < b.index;
  });
  return adapters.empty() ? std::string() : adapters.front().name;
}

std::string ReadNetworkAdapterName(const std::string& root, DeviceDatabase& /*database*/) {
  return ReadNetworkAdapterName(root);
}

}  // namespace quarnel
