// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_sources.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hwinfo_layout.h"
#include "lhm_data.h"
#include "loopback_http.h"
#include "rate_window.h"
#include "wide_text.h"

namespace quarnel::provider {
namespace {

// Far beyond any machine's sensors (a few thousand readings of 316 bytes).
constexpr std::size_t kHwinfoLimit = 16u << 20;
constexpr std::size_t kLhmLimit = 8u << 20;
// HWiNFO polls every 2 s by default and at most every few minutes; memory not refreshed
// for longer is left behind by a HWiNFO that ended without marking it.
constexpr std::int64_t kHwinfoStaleSeconds = 300;
constexpr std::chrono::nanoseconds kAbsentPause = std::chrono::seconds(10);
// A refused connection is only noticed by the timeout; a server that accepted may take its
// time to write a large machine's document.
constexpr std::chrono::milliseconds kLhmConnectTimeout{250};
constexpr std::chrono::milliseconds kLhmTimeout{1000};

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A copy of the shared memory, taken under HWiNFO's mutex when it has one, so a reading is
// never half-written.
std::optional<std::vector<ProgramReading>> ReadHwinfo(const ProgramAddresses& addresses) {
  Handle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, addresses.hwinfoMapping.c_str()));
  if (mapping.get() == nullptr) return std::nullopt;
  const void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return std::nullopt;
  MEMORY_BASIC_INFORMATION region{};
  std::vector<std::byte> copy;
  if (::VirtualQuery(view, &region, sizeof region) == sizeof region) {
    copy.resize(std::min<std::size_t>(region.RegionSize, kHwinfoLimit));
    Handle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, addresses.hwinfoMutex.c_str()));
    const bool locked =
        mutex.get() != nullptr && ::WaitForSingleObject(mutex.get(), 50) == WAIT_OBJECT_0;
    std::memcpy(copy.data(), view, copy.size());
    if (locked) ::ReleaseMutex(mutex.get());
  }
  ::UnmapViewOfFile(view);
  auto memory = ParseHwinfoMemory(copy);
  if (!memory || _time64(nullptr) - memory->pollTime > kHwinfoStaleSeconds) return std::nullopt;
  return std::move(memory->readings);
}

std::optional<std::vector<ProgramReading>> ReadLhm(const ProgramAddresses& addresses) {
  const auto body =
      LoopbackGet(addresses.lhmPort, "/data.json", kLhmConnectTimeout, kLhmTimeout, kLhmLimit);
  if (!body) return std::nullopt;
  return ParseLhmData(*body);
}

// Takes a fresh copy when due: each rate window while the program answers, after a pause
// once it did not answer twice in a row (one slow answer on a busy machine is no reason to
// wait). A failed copy leaves the values absent, never the last ones frozen.
template <typename ReadFn>
void Renew(ProgramSources::Copy& copy, std::chrono::nanoseconds now, ReadFn read) {
  const auto wait = copy.failures >= 2 ? kAbsentPause : kMinimumRateWindow;
  if (copy.at && now - *copy.at < wait) return;
  copy.at = now;
  copy.readings = read();
  copy.failures = copy.readings ? 0 : copy.failures + 1;
}

std::string Describe(const char* program, const ProgramReading& reading) {
  return std::string(program) + " \"" + reading.hardware + "\" \"" + reading.label + "\"";
}

}  // namespace

ProgramAddresses ProgramAddressesFromEnvironment() {
  ProgramAddresses addresses;
  if (const auto mapping = windows::EnvironmentText(L"QUARNEL_HWINFO_MAPPING")) {
    addresses.hwinfoMapping = *mapping;
    addresses.hwinfoMutex = *mapping + L"_MUTEX";
  }
  if (const auto port = windows::EnvironmentText(L"QUARNEL_LHM_PORT")) {
    const long value = std::wcstol(port->c_str(), nullptr, 10);
    if (value > 0 && value < 65536) addresses.lhmPort = static_cast<unsigned short>(value);
  }
  return addresses;
}

void ProgramSources::Probe() {
  hwinfo_.readings = ReadHwinfo(addresses_);
  lhm_.readings = ReadLhm(addresses_);
}

void ProgramSources::Refresh(std::chrono::nanoseconds now) {
  Renew(hwinfo_, now, [this] { return ReadHwinfo(addresses_); });
  Renew(lhm_, now, [this] { return ReadLhm(addresses_); });
}

std::optional<ProgramSources::Found> ProgramSources::Read(HardwareKind kind,
                                                          int sensorClass) const {
  const std::pair<const char*, const std::optional<std::vector<ProgramReading>>*> programs[] = {
      {"HWiNFO shared memory", &hwinfo_.readings},
      {"LibreHardwareMonitor web server", &lhm_.readings}};
  for (const auto& [program, readings] : programs) {
    if (!*readings) continue;
    if (const auto chosen = ChooseReading(**readings, kind, sensorClass)) {
      const ProgramReading& reading = (**readings)[*chosen];
      return Found{reading.value, Describe(program, reading)};
    }
  }
  return std::nullopt;
}

}  // namespace quarnel::provider
