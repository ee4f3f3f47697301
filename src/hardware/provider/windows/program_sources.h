// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor programs a Windows owner may run, read as they publish: HWiNFO's shared
// memory and LibreHardwareMonitor's web server. Either may start, stop or be switched on
// while Quarnel runs, so both are looked for again while absent rather than once.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "program_readings.h"

namespace quarnel::provider {

// Where to find the programs; the defaults are theirs, tests stand fakes in their place.
struct ProgramAddresses {
  std::wstring hwinfoMapping = L"Global\\HWiNFO_SENS_SM2";
  std::wstring hwinfoMutex = L"Global\\HWiNFO_SM2_MUTEX";
  unsigned short lhmPort = 8085;  // on the loopback interface only
};

// The defaults, or QUARNEL_HWINFO_MAPPING and QUARNEL_LHM_PORT from the environment.
ProgramAddresses ProgramAddressesFromEnvironment();

class ProgramSources {
 public:
  explicit ProgramSources(ProgramAddresses addresses) : addresses_(std::move(addresses)) {}

  // Looks once whether the programs publish now, outside the rate windows (at start).
  void Probe();
  // Takes fresh copies of what the programs publish, at most once per rate window; a
  // program that missed two answers in a row is asked again only after a pause, as a
  // refused connection on Windows costs the whole connect timeout.
  void Refresh(std::chrono::nanoseconds now);

  struct Found {
    double value;
    std::string source;  // the program, its chip and label
  };
  // HWiNFO's reading first, then LibreHardwareMonitor's.
  std::optional<Found> Read(HardwareKind kind, int sensorClass) const;

  bool HwinfoPresent() const { return hwinfo_.readings.has_value(); }
  bool LhmPresent() const { return lhm_.readings.has_value(); }

  // The last copy of one program's readings: nothing when it did not answer.
  struct Copy {
    std::optional<std::vector<ProgramReading>> readings;
    std::optional<std::chrono::nanoseconds> at;  // when it was last asked
    int failures = 0;                            // answers missed in a row
  };

 private:
  ProgramAddresses addresses_;
  Copy hwinfo_;
  Copy lhm_;
};

}  // namespace quarnel::provider
