// SPDX-License-Identifier: GPL-3.0-or-later
// GPU load from Windows' "GPU Engine" performance counters: one instance per process and
// engine, named "pid_1234_luid_0x00000000_0x0000C5D3_phys_0_eng_0_engtype_3D". An
// engine's load is the sum over the processes using it; an adapter's is that of its
// busiest 3D engine, as Task Manager shows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarnel::provider {

// The adapter's LUID as DXGI gives it: high and low part.
using AdapterLuid = std::pair<std::int32_t, std::uint32_t>;

// Per adapter, the load of its busiest engine of type 3D in per cent (at most 100);
// instances whose names do not parse are left out.
std::map<AdapterLuid, double> GpuLoadByAdapter(
    const std::vector<std::pair<std::string, double>>& engineInstances);

}  // namespace quarnel::provider
