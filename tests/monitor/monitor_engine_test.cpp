// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's cycle end to end: scripted readings in, controls and real pty displays (or a
// recording HID device) out.
#include "monitor/monitor_engine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "hid_recording_device.h"
#include "pty_display.h"
#include "sample_readings.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

constexpr TemperatureUnit kFahrenheit = TemperatureUnit::kFahrenheit;
constexpr TemperatureUnit kCelsius = TemperatureUnit::kCelsius;

class ScriptedSensors : public SensorSource {
 public:
  explicit ScriptedSensors(SensorSnapshot values) : values_(values) {}
  void ReadSensors(SensorClass sensorClass) override {
    std::lock_guard lock(mutex_);
    reads_.push_back(sensorClass);
    switch (sensorClass) {
      case SensorClass::Utilisation:
        current_.cpuLoad = values_.cpuLoad;
        current_.gpuLoad = values_.gpuLoad;
        break;
      case SensorClass::Clock:
        current_.cpuClock = values_.cpuClock;
        current_.gpuClock = values_.gpuClock;
        break;
      case SensorClass::Fan:
        current_.cpuFan = values_.cpuFan;
        current_.gpuFan = values_.gpuFan;
        break;
      case SensorClass::Power:
        current_.cpuPower = values_.cpuPower;
        current_.gpuPower = values_.gpuPower;
        break;
      case SensorClass::Temperature:
        current_.cpuTemperature = values_.cpuTemperature;
        current_.gpuTemperature = values_.gpuTemperature;
        break;
    }
  }
  SensorSnapshot snapshot() const override {
    std::lock_guard lock(mutex_);
    return current_;
  }
  bool Found(const SensorField& field) const override {
    std::lock_guard lock(mutex_);
    return absent_.count(field.key) == 0;
  }
  void Rediscover() override {
    std::lock_guard lock(mutex_);
    reads_.clear();
    ++rediscoveries_;
  }
  std::vector<SensorClass> reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  // A value no sensor gives; its stale number stays in the snapshot, as a source that
  // did not clear it would leave it.
  void SetAbsent(std::set<std::string> keys) {
    std::lock_guard lock(mutex_);
    absent_ = std::move(keys);
  }
  int rediscoveries() const {
    std::lock_guard lock(mutex_);
    return rediscoveries_;
  }

 private:
  mutable std::mutex mutex_;
  SensorSnapshot values_;
  SensorSnapshot current_;
  std::vector<SensorClass> reads_;
  std::set<std::string> absent_;
  int rediscoveries_ = 0;
};

class RecordingView : public MonitorView {
 public:
  void SetBar(MonitorRow row, std::int32_t value) override {
    std::lock_guard lock(mutex_);
    bars[static_cast<int>(row)] = value;
  }
  void SetLabel(MonitorRow row, const std::string& text) override {
    std::lock_guard lock(mutex_);
    labels[static_cast<int>(row)] = text;
  }
  void SetGauge(Gauge gauge, std::int32_t celsius, TemperatureUnit unit) override {
    std::lock_guard lock(mutex_);
    gauges[gauge] = {celsius, unit};
  }
  void CycleDone(const CycleReport& report) override {
    std::lock_guard lock(mutex_);
    sent.push_back(report.sent);
    cycleDone_.notify_all();
  }
  bool ShowsControls() const override { return controls; }
  bool TellsSends() const override { return tells; }
  bool WaitForCycles(std::size_t count) {
    std::unique_lock lock(mutex_);
    return cycleDone_.wait_for(lock, std::chrono::seconds(20),
                               [&] { return sent.size() >= count; });
  }

  std::mutex mutex_;
  std::condition_variable cycleDone_;
  bool controls = true;
  bool tells = true;
  std::map<int, std::int32_t> bars;
  std::map<int, std::string> labels;
  std::map<Gauge, std::pair<std::int32_t, TemperatureUnit>> gauges;
  std::vector<std::string> sent;
};

using test::kReadings;

struct Rig {
  explicit Rig(std::vector<std::string> ports, MonitorOptions options = {}) : sensors(kReadings) {
    SerialLinkOptions linkOptions;
    linkOptions.sysfsRoot = "/nonexistent-quarnel-sysfs";  // no real ports are ever probed
    linkOptions.extraPorts = std::move(ports);
    // The stand-in displays answer from a thread; give a busy CI machine time to run it.
    linkOptions.probeWait = std::chrono::milliseconds(300);
    linkOptions.log = [this](const std::string& line) { Log(line); };
    engine = std::make_unique<MonitorEngine>(
        std::make_unique<CSerialLink>(linkOptions),
        std::make_unique<HidSender>(std::make_unique<testing::RecordingHidDevice>(hidLog),
                                    [this](const std::string& line) { Log(line); }),
        view, options);
  }
  void Log(const std::string& line) {
    std::lock_guard lock(logMutex);
    logLines.push_back(line);
  }
  std::vector<std::string> LogLines() {
    std::lock_guard lock(logMutex);
    return logLines;
  }

  std::mutex logMutex;
  std::vector<std::string> logLines;
  testing::HidLog hidLog;
  ScriptedSensors sensors;
  RecordingView view;
  std::unique_ptr<MonitorEngine> engine;
};

TftConfig Config(std::uint8_t speed, std::uint8_t turn) {
  TftConfig config;
  config.shown[RotationIndex(&SensorSnapshot::cpuTemperature)] = 1;
  config.shown[RotationIndex(&SensorSnapshot::cpuClock)] = 1;
  config.shown[RotationIndex(&SensorSnapshot::gpuPower)] = 1;
  config.speed = speed;
  config.turn = turn;
  return config;
}

TEST(MonitorEngineTest, CycleShowsEveryValueAndStreamsTheRotation) {
  test::PtyDisplay display;
  Rig rig({display.path()});
  rig.engine->InitMonitor(&rig.sensors);
  ASSERT_TRUE(rig.engine->LinkPresent());
  rig.engine->ApplyDisplaySettings(Config(2, 1));
  rig.engine->SetUnit(kFahrenheit);

  for (int i = 0; i < 4; ++i) rig.engine->RunCycle();

  EXPECT_EQ(rig.sensors.reads(),
            (std::vector<SensorClass>{
                SensorClass::Utilisation, SensorClass::Clock,       SensorClass::Fan,
                SensorClass::Power,       SensorClass::Temperature, SensorClass::Utilisation,
                SensorClass::Clock,       SensorClass::Fan,         SensorClass::Power,
                SensorClass::Temperature, SensorClass::Utilisation, SensorClass::Clock,
                SensorClass::Fan,         SensorClass::Power,       SensorClass::Temperature,
                SensorClass::Utilisation, SensorClass::Clock,       SensorClass::Fan,
                SensorClass::Power,       SensorClass::Temperature}));
  const std::map<int, std::string> labels = {{0, "37 %"},     {1, "3592 MHz"}, {2, "1200 RPM"},
                                             {3, "66 W"},     {4, "30 %"},     {5, "1800 MHz"},
                                             {6, "1500 RPM"}, {7, "250 W"}};
  EXPECT_EQ(rig.view.labels, labels);
  const std::map<int, std::int32_t> bars = {{0, 37}, {1, 3591}, {2, 1200}, {3, 65},
                                            {4, 30}, {5, 1800}, {6, 1500}, {7, 250}};
  EXPECT_EQ(rig.view.bars, bars);
  EXPECT_EQ(rig.view.gauges[Gauge::kCpu], std::make_pair(45, kFahrenheit));
  EXPECT_EQ(rig.view.gauges[Gauge::kGpu], std::make_pair(50, kFahrenheit));

  // Probe, then slots 0, 1, 8 and the silent step that closes the round.
  ASSERT_TRUE(display.WaitForFrames(4));
  const auto frames = display.Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], kProbeFrame);
  EXPECT_EQ(frames[1], BuildValueFrame(Turn{1}, MetricCode::kCpuFahrenheit, 113));
  EXPECT_EQ(frames[2], BuildValueFrame(Turn{1}, MetricCode::kCpuClock, 3591));
  EXPECT_EQ(frames[3], BuildValueFrame(Turn{1}, MetricCode::kGpuPower, 250));
  EXPECT_EQ(rig.view.sent.back(), "");
  EXPECT_TRUE(rig.hidLog.calls.empty()) << "no HID traffic while a serial display answers";
}

// quarneld's views have no bars, labels or gauges, and only --verbose's tells what was sent:
// the cycle skips what a view does not take, and reads, sends and reports exactly what it
// does for the window.
TEST(MonitorEngineTest, AViewWithoutControlsGetsTheSameCycle) {
  struct Run {
    std::vector<SensorClass> reads;
    std::vector<DisplayFrame> frames;
    std::vector<std::string> sent;
  };
  const struct {
    const char* name;
    bool controls;
    bool tells;
  } views[] = {{"the window's", true, true},
               {"no controls", false, true},
               {"no controls, sends not told", false, false}};
  std::vector<Run> runs;
  for (const auto& [name, controls, tells] : views) {
    SCOPED_TRACE(name);
    test::PtyDisplay display;
    Rig rig({display.path()});
    rig.view.controls = controls;
    rig.view.tells = tells;
    rig.engine->InitMonitor(&rig.sensors);
    ASSERT_TRUE(rig.engine->LinkPresent());
    rig.engine->ApplyDisplaySettings(Config(2, 1));
    rig.engine->SetUnit(kFahrenheit);
    for (int i = 0; i < 4; ++i) rig.engine->RunCycle();
    ASSERT_TRUE(display.WaitForFrames(4));
    runs.push_back({rig.sensors.reads(), display.Frames(), rig.view.sent});
    EXPECT_EQ(rig.view.labels.empty(), !controls);
    EXPECT_EQ(rig.view.bars.empty(), !controls);
    EXPECT_EQ(rig.view.gauges.empty(), !controls);
  }
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].frames.size(), 4u);
  for (std::size_t run = 1; run < runs.size(); ++run) {
    SCOPED_TRACE(views[run].name);
    EXPECT_EQ(runs[run].reads, runs[0].reads);
    EXPECT_EQ(runs[run].frames, runs[0].frames);
    EXPECT_EQ(runs[run].sent,
              views[run].tells ? runs[0].sent : std::vector<std::string>(runs[0].sent.size()));
  }
  EXPECT_NE(runs[0].sent.front(), "") << "nothing told for the window's view";
}

TEST(MonitorEngineTest, WithoutSerialDisplayTheHidReportGoesOutFromTheSecondCycle) {
  Rig rig({});
  rig.engine->InitMonitor(&rig.sensors);
  EXPECT_FALSE(rig.engine->LinkPresent());
  rig.engine->SetUnit(kFahrenheit);
  rig.engine->RunCycle();
  rig.engine->RunCycle();
  ASSERT_EQ(rig.hidLog.calls, (std::vector<std::string>{"open 5131:2007", "write"}));
  const auto& report = rig.hidLog.reports.at(0);
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(report[2], 45) << "HID reports carry Celsius whatever the unit";
  EXPECT_EQ(report[3], 37);
  EXPECT_EQ((report[4] << 8) | report[5], 3591);
  EXPECT_EQ(rig.view.sent, (std::vector<std::string>{"HID display opened", "HID report written"}));
}

TEST(MonitorEngineTest, UnpluggedDisplayHandsOverToHidAndReplugResumes) {
  // The port is named by a link (as /dev/serial/by-id's are), so the display that comes
  // back on another pty answers under the same name.
  testing::TempFolder folder;
  const std::filesystem::path named = folder.path() / "display";
  auto display = std::make_unique<test::PtyDisplay>();
  std::filesystem::create_symlink(display->path(), named);
  Rig rig({named.string()});
  rig.engine->InitMonitor(&rig.sensors);
  rig.engine->ApplyDisplaySettings(Config(2, 0));
  rig.engine->SetUnit(kCelsius);
  rig.engine->RunCycle();
  ASSERT_TRUE(display->WaitForFrames(2));

  display->Vanish();
  rig.engine->RunCycle();  // the hang-up is seen before any frame is written
  EXPECT_FALSE(rig.engine->LinkPresent());
  EXPECT_EQ(rig.view.sent.back(), "");
  EXPECT_EQ(rig.LogLines(), std::vector<std::string>{"serial display gone (hung up): " +
                                                     named.string() + "; port closed"});
  rig.engine->RunCycle();
  EXPECT_EQ(rig.hidLog.calls.front(), "open 5131:2007");

  test::PtyDisplay again;
  std::filesystem::remove(named);
  std::filesystem::create_symlink(again.path(), named);
  EXPECT_EQ(rig.engine->Rescan(), 1);
  rig.engine->RunCycle();
  ASSERT_TRUE(again.WaitForFrames(2));
  EXPECT_EQ(again.Frames()[1][0], kFrameLead);
}

// A display that comes back shows a value on the next cycle, wherever the rotation stands
// (at the default speed a value is due only every fifth cycle), and even when it went and
// came between two cycles, so that no cycle saw it missing. Rows: cycles run after the
// first value before the display goes; the record's slots end before slot 9, so some due
// steps only close the round and send nothing.
TEST(MonitorEngineTest, ADisplayThatComesBackShowsAValueOnTheNextCycle) {
  testing::TempFolder folder;
  const std::filesystem::path named = folder.path() / "display";
  for (const int cyclesBefore : {0, 1, 2, 3, 4, 5, 6, 9}) {
    SCOPED_TRACE(cyclesBefore);
    auto display = std::make_unique<test::PtyDisplay>();
    std::filesystem::remove(named);
    std::filesystem::create_symlink(display->path(), named);
    Rig rig({named.string()});
    rig.engine->InitMonitor(&rig.sensors);
    rig.engine->ApplyDisplaySettings(Config(0, 0));
    rig.engine->SetUnit(kCelsius);
    rig.engine->RunCycle();
    ASSERT_TRUE(display->WaitForFrames(2)) << "the first plug shows a value at once";
    for (int i = 0; i < cyclesBefore; ++i) rig.engine->RunCycle();

    display = std::make_unique<test::PtyDisplay>();
    std::filesystem::remove(named);
    std::filesystem::create_symlink(display->path(), named);
    ASSERT_EQ(rig.engine->Rescan(), 1);
    rig.engine->RunCycle();
    ASSERT_TRUE(display->WaitForFrames(2));
    const DisplayFrame first = display->Frames()[1];
    EXPECT_TRUE(first == BuildValueFrame(Turn{0}, MetricCode::kCpuCelsius, 45) ||
                first == BuildValueFrame(Turn{0}, MetricCode::kCpuClock, 3591) ||
                first == BuildValueFrame(Turn{0}, MetricCode::kGpuPower, 250))
        << "a value frame, not the all-off frame or nothing";
    // Then the rotation's pace: the next value four cycles later at the earliest.
    for (int i = 0; i < 4; ++i) rig.engine->RunCycle();
    EXPECT_EQ(display->Frames().size(), 2u);
  }
}

// A display found beside one that streams gets the value the other shows now, and then
// both follow the one rotation at its pace.
TEST(MonitorEngineTest, ADisplayFoundBesideAnotherCatchesUpWithItsSlot) {
  test::PtyDisplay streaming;
  test::PtyDisplay late(test::kNoAnswer);
  Rig rig({streaming.path(), late.path()});
  rig.engine->InitMonitor(&rig.sensors);
  rig.engine->ApplyDisplaySettings(Config(0, 0));
  rig.engine->SetUnit(kCelsius);
  rig.engine->RunCycle();                              // slot 0 at once
  for (int i = 0; i < 5; ++i) rig.engine->RunCycle();  // slot 1 on the fifth
  for (int i = 0; i < 2; ++i) rig.engine->RunCycle();
  ASSERT_TRUE(streaming.WaitForFrames(3));

  late.SetAnswer(test::kDisplayAnswer);
  ASSERT_EQ(rig.engine->ProbeNamedPorts(), 1u);
  rig.engine->RunCycle();
  const DisplayFrame clock = BuildValueFrame(Turn{0}, MetricCode::kCpuClock, 3591);
  ASSERT_TRUE(late.WaitForFrames(3));
  EXPECT_EQ(late.Frames().back(), clock);
  EXPECT_EQ(streaming.Frames().size(), 3u) << "the other display's rotation is left alone";
  // The due step two cycles later reaches both with the next slot.
  rig.engine->RunCycle();
  rig.engine->RunCycle();
  const DisplayFrame power = BuildValueFrame(Turn{0}, MetricCode::kGpuPower, 250);
  ASSERT_TRUE(streaming.WaitForFrames(4));
  ASSERT_TRUE(late.WaitForFrames(4));
  EXPECT_EQ(streaming.Frames().back(), power);
  EXPECT_EQ(late.Frames().back(), power);
}

// A machine without a CPU fan: the rotation passes over the fan's slot as if it were
// switched off, takes it up again when a fan reading comes, and sends the all-off frame
// when no switched-on value is left.
TEST(MonitorEngineTest, ValueNoSensorGivesIsPassedOverInTheRotation) {
  test::PtyDisplay display;
  Rig rig({display.path()});
  rig.engine->InitMonitor(&rig.sensors);
  ASSERT_TRUE(rig.engine->LinkPresent());
  TftConfig config;
  config.shown[RotationIndex(&SensorSnapshot::cpuTemperature)] = 1;
  config.shown[RotationIndex(&SensorSnapshot::cpuFan)] = 1;
  config.shown[RotationIndex(&SensorSnapshot::gpuTemperature)] = 1;
  config.speed = 2;
  rig.engine->ApplyDisplaySettings(config);
  rig.engine->SetUnit(kCelsius);
  const DisplayFrame cpuTemp = BuildValueFrame(Turn{0}, MetricCode::kCpuCelsius, 45);
  const DisplayFrame cpuFan = BuildValueFrame(Turn{0}, MetricCode::kCpuFan, 1200);
  const DisplayFrame gpuTemp = BuildValueFrame(Turn{0}, MetricCode::kGpuCelsius, 50);

  rig.sensors.SetAbsent({"cpuFan"});
  for (int i = 0; i < 6; ++i) rig.engine->RunCycle();  // 0, 5, silent, 0, 5, silent
  rig.sensors.SetAbsent({});
  for (int i = 0; i < 3; ++i) rig.engine->RunCycle();  // 0, 2, 5
  rig.sensors.SetAbsent({"cpuTemperature", "cpuFan", "gpuTemperature"});
  for (int i = 0; i < 2; ++i) rig.engine->RunCycle();  // all off, all off

  ASSERT_TRUE(display.WaitForFrames(10));
  const std::vector<DisplayFrame> expected = {kProbeFrame,  cpuTemp,     gpuTemp, cpuTemp,
                                              gpuTemp,      cpuTemp,     cpuFan,  gpuTemp,
                                              kAllOffFrame, kAllOffFrame};
  EXPECT_EQ(display.Frames(), expected);
}

TEST(MonitorEngineTest, HidReportCarriesZeroForAValueNoSensorGives) {
  Rig rig({});
  rig.engine->InitMonitor(&rig.sensors);
  rig.sensors.SetAbsent({"cpuFan", "gpuPower"});
  rig.engine->RunCycle();
  rig.engine->RunCycle();
  ASSERT_EQ(rig.hidLog.reports.size(), 1u);
  const auto& report = rig.hidLog.reports.at(0);
  EXPECT_EQ((report[6] << 8) | report[7], 0) << "CPU fan";
  EXPECT_EQ((report[16] << 8) | report[17], 0) << "GPU power";
  EXPECT_EQ((report[14] << 8) | report[15], 1500) << "GPU fan";
}

TEST(MonitorEngineTest, RediscoveryRequestsMakeOneSearchBeforeTheNextReadings) {
  Rig rig({});
  rig.engine->InitMonitor(&rig.sensors);
  rig.engine->RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries(), 0);
  rig.engine->RequestSensorRediscovery();
  rig.engine->RequestSensorRediscovery();
  rig.engine->RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries(), 1);
  // The search came before this cycle's readings (it cleared the record of them).
  EXPECT_EQ(rig.sensors.reads().size(), std::size(kSensorCycle));
  rig.engine->RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries(), 1);
}

TEST(MonitorEngineTest, DeviceNoticesFollowTheRules) {
  testing::TempFolder folder;
  const std::filesystem::path named = folder.path() / "display";  // nothing there yet
  Rig rig({named.string()});
  rig.engine->InitMonitor(&rig.sensors);
  rig.engine->RunCycle();  // opens the HID display
  ASSERT_TRUE(rig.engine->hid().HasDevice());

  DeviceNotice removal{DeviceNoticeKind::kRemoval,
                       "\\\\?\\USB#VID_5131&PID_2007#1-2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                       "/devices/pci0000:00/usb1/1-2"};
  rig.engine->HandleNotice(removal);
  EXPECT_FALSE(rig.engine->hid().HasDevice());
  EXPECT_EQ(rig.hidLog.calls.back(), "close");

  test::PtyDisplay display;
  std::filesystem::create_symlink(display.path(), named);
  DeviceNotice arrival{DeviceNoticeKind::kArrival,
                       "\\\\?\\USB#VID_2E3C&PID_5740#1-3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                       "/devices/pci0000:00/usb1/1-3"};
  rig.engine->HandleNotice(arrival);
  EXPECT_TRUE(rig.engine->LinkPresent());
}

TEST(MonitorEngineTest, StopEndsTheWaitAndJoins) {
  test::PtyDisplay display;
  MonitorOptions options;
  options.interval = std::chrono::hours(1);
  Rig rig({display.path()}, options);
  rig.engine->InitMonitor(&rig.sensors);
  rig.engine->Start();
  ASSERT_TRUE(rig.view.WaitForCycles(1));
  rig.engine->Stop();  // would hang for an hour if the wait did not end on request
  EXPECT_FALSE(rig.engine->Running());
  EXPECT_EQ(rig.view.sent.size(), 1u);
}

// A display that answers the probe and then never reads again: its input fills up and every
// later write waits for its deadline. The cycles go on meanwhile, and Stop ends the worker.
TEST(MonitorEngineTest, StopWhileAWriteIsBlocked) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string path = ptsname(master);
  // Raw, so a full input throttles the writer instead of being dropped as a too-long line.
  termios raw{};
  ASSERT_EQ(tcgetattr(master, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(master, TCSANOW, &raw), 0);
  std::thread answer([master] {
    std::uint8_t probe[kFrameSize];
    std::size_t got = 0;
    while (got < sizeof probe) {
      const ssize_t n = read(master, probe + got, sizeof probe - got);
      if (n <= 0) return;
      got += static_cast<std::size_t>(n);
    }
    const std::uint8_t reply = kProbeAnswerLead;
    ASSERT_EQ(write(master, &reply, 1), 1);
  });

  MonitorOptions options;
  options.interval = std::chrono::milliseconds(1);
  Rig rig({path}, options);
  rig.engine->InitMonitor(&rig.sensors);
  answer.join();
  ASSERT_TRUE(rig.engine->LinkPresent());
  rig.engine->ApplyDisplaySettings(Config(2, 0));

  // The worker's own frames fill the display's input within a few thousand cycles; then a
  // write sits waiting out its bound on the port's own thread.
  rig.engine->Start();
  const auto sentCount = [&] {
    std::lock_guard lock(rig.view.mutex_);
    return rig.view.sent.size();
  };
  const auto stuck = [&] {
    std::lock_guard lock(rig.view.mutex_);
    return !rig.view.sent.empty() &&
           rig.view.sent.back().find("still writing") != std::string::npos;
  };
  for (int i = 0; i < 600 && !stuck(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(stuck()) << "the display's input never filled up";
  // The cycles do not wait for it.
  const std::size_t before = sentCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(sentCount(), before);
  rig.engine->Stop();
  EXPECT_FALSE(rig.engine->Running());
  EXPECT_TRUE(rig.engine->LinkPresent()) << "a slow display is not a vanished one";
  close(master);
}

TEST(MonitorEngineTest, UiThreadChangesWhileTheWorkerStreams) {
  test::PtyDisplay display;
  MonitorOptions options;
  options.interval = std::chrono::milliseconds(1);
  Rig rig({display.path()}, options);
  rig.engine->InitMonitor(&rig.sensors);
  rig.engine->Start();
  for (int i = 0; i < 20; ++i) {
    rig.engine->ApplyDisplaySettings(
        Config(static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>(i % 4)));
    rig.engine->SetUnit(TemperatureUnit(i % 2));
    if (i % 5 == 0) rig.engine->Rescan();
    // A sensor chip came or went: the worker looks again between two cycles.
    if (i % 4 == 0) rig.engine->RequestSensorRediscovery();
  }
  // Two more cycles: the second began after the last request. (The worker may have run its
  // first ten before the loop, then waited on the link through every rescan.)
  std::size_t done = 0;
  {
    std::lock_guard lock(rig.view.mutex_);
    done = rig.view.sent.size();
  }
  ASSERT_TRUE(rig.view.WaitForCycles(std::max<std::size_t>(10, done + 2)));
  rig.engine->Stop();
  EXPECT_GE(display.Frames().size(), 2u);
  EXPECT_GE(rig.sensors.rediscoveries(), 1);
}

}  // namespace
}  // namespace quarnel
