// SPDX-License-Identifier: GPL-3.0-or-later
// Rates from counter pairs: processor utilisation from /proc/stat and power from energy
// counters, over windows of at least 500 ms however often refresh is called.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cpu_usage.h"
#include "energy_power.h"
#include "provider_fixture_copy.h"
#include "sdk_abi.h"

namespace quarnel::test {
namespace {

using namespace std::chrono_literals;
using provider::CpuTicks;
using provider::CpuUsage;
using provider::EnergyPower;
using provider::ParseCpuTicks;

struct UsageCase {
  const char* what;
  const char* before;
  const char* after;
  std::optional<double> percent;
};

TEST(CpuUsageTest, PercentOfBusyTicksOverTheWindow) {
  const std::vector<UsageCase> cases = {
      // user nice system idle iowait irq softirq steal guest guest_nice
      {"busy and idle", "cpu  100 0 100 800 0 0 0 0 0 0", "cpu  140 0 100 860 0 0 0 0 0 0", 40.0},
      {"iowait counts as idle", "cpu  0 0 0 0 0 0 0 0 0 0", "cpu  25 0 0 0 75 0 0 0 0 0", 25.0},
      {"guest time is inside user already", "cpu  0 0 0 0 0 0 0 0 0 0",
       "cpu  50 0 0 50 0 0 0 0 1000 1000", 50.0},
      {"irq, softirq and steal are busy", "cpu  0 0 0 0 0 0 0 0 0 0",
       "cpu  0 0 0 70 0 10 10 10 0 0", 30.0},
      {"a counter going back counts as no time", "cpu  100 0 0 1000 50 0 0 0 0 0",
       "cpu  200 0 0 1000 20 0 0 0 0 0", 100.0},
      {"no ticks at all", "cpu  5 0 0 5 0 0 0 0 0 0", "cpu  5 0 0 5 0 0 0 0 0 0", std::nullopt},
      {"old kernels give four fields", "cpu  0 0 0 0", "cpu  10 0 10 20", 50.0},
  };
  for (const UsageCase& row : cases) {
    SCOPED_TRACE(row.what);
    const auto before = ParseCpuTicks(row.before);
    const auto after = ParseCpuTicks(row.after);
    ASSERT_TRUE(before && after);
    CpuUsage usage;
    usage.AddSample(*before, 10s);
    EXPECT_EQ(usage.Percent(), std::nullopt);
    usage.AddSample(*after, 11s);
    ASSERT_EQ(usage.Percent().has_value(), row.percent.has_value());
    if (row.percent) {
      EXPECT_DOUBLE_EQ(*usage.Percent(), *row.percent);
    }
  }
}

TEST(CpuUsageTest, SamplesInsideTheWindowAreNotUsed) {
  CpuUsage usage;
  usage.AddSample(*ParseCpuTicks("cpu  0 0 0 0 0 0 0 0"), 0ms);
  // Four more refreshes of the same cycle, with ticks that would say 100 %.
  for (const auto at : {1ms, 2ms, 3ms, 499ms}) {
    EXPECT_FALSE(usage.IsDue(at));
    usage.AddSample(*ParseCpuTicks("cpu  10 0 0 0 0 0 0 0"), at);
    EXPECT_EQ(usage.Percent(), std::nullopt);
  }
  EXPECT_TRUE(usage.IsDue(500ms));
  // Measured from the sample at 0 ms, not from any of the skipped ones.
  usage.AddSample(*ParseCpuTicks("cpu  30 0 0 70 0 0 0 0"), 1000ms);
  ASSERT_TRUE(usage.Percent().has_value());
  EXPECT_DOUBLE_EQ(*usage.Percent(), 30.0);
  usage.AddFailure();
  EXPECT_EQ(usage.Percent(), std::nullopt);
}

TEST(CpuUsageTest, RejectsLinesThatAreNotTheTotal) {
  for (const char* text :
       {"", "cpu", "cpu0 1 2 3 4 5 6 7 8", "cpu  1 2 3", "cpu  1 2 x 4 5", "cpu  1 -2 3 4 5",
        "cpu  99999999999999999999999 0 0 0", "intr 1 2 3 4"}) {
    EXPECT_EQ(ParseCpuTicks(text), std::nullopt) << text;
  }
}

struct EnergyCase {
  const char* what;
  std::optional<std::uint64_t> maxRange;
  std::uint64_t before;
  std::uint64_t after;
  std::chrono::nanoseconds elapsed;
  std::optional<double> watts;
};

TEST(EnergyPowerTest, WattsFromCounterPairs) {
  constexpr std::uint64_t kMax = 262143328850;  // a real package domain's range
  const std::vector<EnergyCase> cases = {
      {"plain delta", kMax, 1000000, 16000000, 1s, 15.0},
      {"over two seconds", kMax, 0, 9000000, 2s, 4.5},
      {"idle counter", kMax, 5000, 5000, 1s, 0.0},
      {"wrap at the range", kMax, kMax - 4000000, 6000000, 1s, 10.0},
      {"reset far back is no wrap", kMax, 200000000000, 1000, 1s, std::nullopt},
      {"backwards without a range", std::nullopt, 9000000, 1000, 1s, std::nullopt},
      {"value beyond the range", 1000000, 5000000, 1000, 1s, std::nullopt},
  };
  for (const EnergyCase& row : cases) {
    SCOPED_TRACE(row.what);
    EnergyPower power(row.maxRange);
    power.AddSample(row.before, 100s);
    EXPECT_EQ(power.Watts(), std::nullopt);
    power.AddSample(row.after, 100s + row.elapsed);
    ASSERT_EQ(power.Watts().has_value(), row.watts.has_value());
    if (row.watts) {
      EXPECT_NEAR(*power.Watts(), *row.watts, 1e-9);
    }
  }
}

TEST(EnergyPowerTest, WindowAndRecoveryAfterAFailedRead) {
  EnergyPower power(std::nullopt);
  power.AddSample(0, 0ms);
  power.AddSample(1000000, 200ms);  // inside the window: ignored
  EXPECT_EQ(power.Watts(), std::nullopt);
  power.AddSample(3000000, 600ms);
  ASSERT_TRUE(power.Watts().has_value());
  EXPECT_NEAR(*power.Watts(), 5.0, 1e-9);
  power.AddFailure();
  EXPECT_EQ(power.Watts(), std::nullopt);
  power.AddSample(5000000, 1600ms);
  ASSERT_TRUE(power.Watts().has_value());
  EXPECT_NEAR(*power.Watts(), 2.0, 1e-9);
}

// The same rates through the machine model, with the fixture files rewritten between
// refreshes and a clock the test moves.
TEST(ProviderRatesTest, UtilisationAndPackagePowerFromRewrittenFiles) {
  FixtureCopy copy("intel-laptop");
  std::chrono::nanoseconds now = 0ns;
  provider::Machine machine(copy.Root(), [&now] { return now; });
  const auto load = [&] {
    return PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorUtilisation);
  };
  const auto power = [&] {
    return PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorPower);
  };

  machine.Refresh();
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(power(), std::nullopt);

  // +300 busy, +100 idle ticks; the energy counter wraps: 43328850 µJ to the end of the
  // range, then 56671150 µJ, 100 J in all over 4 s.
  copy.Write("proc/stat", "cpu  5005 356 584 3799 23 23 0 0 0 0\n");
  copy.Write("sys/class/powercap/intel-rapl:0/energy_uj", "56671150\n");
  now = 300ms;
  machine.Refresh();
  EXPECT_EQ(load(), std::nullopt) << "a window shorter than 500 ms gives no rate";
  now = 4s;
  machine.Refresh();
  ASSERT_TRUE(load().has_value());
  EXPECT_NEAR(*load(), 75.0, 1e-9);
  ASSERT_TRUE(power().has_value());
  EXPECT_NEAR(*power(), 25.0, 1e-9);

  // The counter restarts (resume from suspend) and idle steps back.
  copy.Write("proc/stat", "cpu  5055 356 584 3700 23 23 0 0 0 0\n");
  copy.Write("sys/class/powercap/intel-rapl:0/energy_uj", "1000\n");
  now = 5s;
  machine.Refresh();
  EXPECT_EQ(power(), std::nullopt);
  ASSERT_TRUE(load().has_value());
  EXPECT_NEAR(*load(), 100.0, 1e-9);

  copy.Write("sys/class/powercap/intel-rapl:0/energy_uj", "2001000\n");
  copy.Write("proc/stat", "garbage\n");
  now = 6s;
  machine.Refresh();
  ASSERT_TRUE(power().has_value());
  EXPECT_NEAR(*power(), 2.0, 1e-9);
  EXPECT_EQ(load(), std::nullopt) << "an unreadable /proc/stat gives no utilisation";
}

// After the machine slept the rates start afresh, as at the start: the first figures after
// the wake would otherwise span the suspend and the resume. A short wander of the sleep
// clock is no sleep.
TEST(ProviderRatesTest, RatesStartAfreshAfterASleep) {
  FixtureCopy copy("intel-laptop");
  std::chrono::nanoseconds now = 0ns;
  std::chrono::nanoseconds asleep = 7s;
  const auto clock = [&now] { return now; };
  const auto sleepClock = [&asleep] { return asleep; };
  provider::Machine machine(copy.Root(), clock, {}, sleepClock);
  const auto load = [&] {
    return PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorUtilisation);
  };
  const auto power = [&] {
    return PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorPower);
  };
  const auto sample = [&](const char* stat, const char* energy, std::chrono::nanoseconds at) {
    copy.Write("proc/stat", stat);
    copy.Write("sys/class/powercap/intel-rapl:0/energy_uj", energy);
    now = at;
    machine.Refresh();
  };

  sample("cpu  1000 0 0 1000 0 0 0 0 0 0\n", "1000000\n", 0s);
  sample("cpu  1100 0 0 1100 0 0 0 0 0 0\n", "3000000\n", 1s);
  ASSERT_TRUE(load() && power());
  EXPECT_NEAR(*load(), 50.0, 1e-9);
  EXPECT_NEAR(*power(), 2.0, 1e-9);

  asleep += 10ms;
  sample("cpu  1200 0 0 1100 0 0 0 0 0 0\n", "5000000\n", 2s);
  ASSERT_TRUE(load() && power()) << "a wander of 10 ms is no sleep";
  EXPECT_NEAR(*load(), 100.0, 1e-9);

  // Asleep for an hour; the wake's burst of work and energy is not a rate.
  asleep += 1h;
  sample("cpu  1900 0 0 1200 0 0 0 0 0 0\n", "95000000\n", 3s);
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(power(), std::nullopt);
  sample("cpu  1910 0 0 1290 0 0 0 0 0 0\n", "96000000\n", 4s);
  ASSERT_TRUE(load() && power());
  EXPECT_NEAR(*load(), 10.0, 1e-9);
  EXPECT_NEAR(*power(), 1.0, 1e-9);
}

// A GPU's runtime-power state is read once for all the readings of a cycle. A reading
// asked again, a state older than a cycle's readings take, and a sleep of the machine each
// mean a new cycle, whose first question reads the state again.
TEST(ProviderRatesTest, GpuStateServesOneCycle) {
  FixtureCopy copy("amd-desktop");
  const std::string state = "sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/power/runtime_status";
  std::chrono::nanoseconds now = 0ns;
  std::chrono::nanoseconds asleep = 0ns;
  const auto clock = [&now] { return now; };
  provider::Machine machine(copy.Root(), clock, {}, [&asleep] { return asleep; });
  const auto gpu = [&](int sensorClass) {
    return PrimaryReading(machine, sdk::kClassDisplayAdapter, sensorClass);
  };
  struct Step {
    const char* what;
    const char* state;
    std::chrono::nanoseconds advance;
    std::chrono::nanoseconds sleep;
    int sensorClass;
    std::optional<double> value;
  };
  const Step steps[] = {
      {"the first cycle reads the state", "active\n", 1ms, 0ns, sdk::kSensorTemperature, 52.0},
      {"the same cycle goes on with it", "suspended\n", 1ms, 0ns, sdk::kSensorUtilisation, 17.0},
      {"a reading asked again begins a cycle", "suspended\n", 1ms, 0ns, sdk::kSensorTemperature,
       std::nullopt},
      {"a sensor not yet served keeps it", "active\n", 1ms, 0ns, sdk::kSensorFan, std::nullopt},
      {"an old state is read again", "active\n", 150ms, 0ns, sdk::kSensorClock, 500.0},
      {"and serves the cycle", "suspended\n", 1ms, 0ns, sdk::kSensorPower, 35.0},
      {"a sleep forgets it", "suspended\n", 1ms, 1h, sdk::kSensorFan, std::nullopt},
      {"suspending counts as asleep", "suspending\n", 1ms, 0ns, sdk::kSensorFan, std::nullopt},
      {"awake again", "active\n", 1ms, 0ns, sdk::kSensorFan, 1100.0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    copy.Write(state, step.state);
    now += step.advance;
    asleep += step.sleep;
    machine.Refresh();
    EXPECT_EQ(gpu(step.sensorClass), step.value);
  }
}

}  // namespace
}  // namespace quarnel::test
