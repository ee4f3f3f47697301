// SPDX-License-Identifier: GPL-3.0-or-later
// The session both programs stream through, against a simulated display on a real
// pseudo-terminal: first start, the named-port retry, device notices, sensor chips and GPUs
// coming and going, the worker's frames, what it says when the settings file cannot be
// used, and the display left dark at the end and through a sleep.
#include "monitor/streaming_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "hid_recording_device.h"
#include "pty_display.h"
#include "sample_readings.h"
#include "scripted_logind.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;

using test::kReadings;

class FixedSensors : public SensorSource {
 public:
  void ReadSensors(SensorClass) override {}
  SensorSnapshot snapshot() const override { return kReadings; }
  void Rediscover() override { ++rediscoveries; }
  std::atomic<int> rediscoveries{0};
};

// Sensor-device events handed in by the test, each either a sensor chip or GPU added or
// removed (true) or some other device event (false); readable through an eventfd.
class ScriptedSensorDevices : public SensorDeviceMonitor {
 public:
  ScriptedSensorDevices() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ScriptedSensorDevices() override { close(fd_); }
  int Fd() const override { return fd_; }
  bool ReadPending() override {
    std::uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count);
    const bool changed = std::find(queue_.begin(), queue_.end(), true) != queue_.end();
    queue_.clear();
    return changed;
  }
  void Push(bool sensorChange) {
    queue_.push_back(sensorChange);
    const std::uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
  std::deque<bool> queue_;
};

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

// Notices handed in by the test; readable through an eventfd like udev's socket.
class ScriptedNotices : public UsbNoticeMonitor {
 public:
  ScriptedNotices() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ScriptedNotices() override { close(fd_); }
  int Fd() const override { return fd_; }
  std::vector<DeviceNotice> ReadPending() override {
    std::uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count);
    std::vector<DeviceNotice> pending(queue_.begin(), queue_.end());
    queue_.clear();
    return pending;
  }
  void Push(DeviceNotice notice) {
    queue_.push_back(std::move(notice));
    const std::uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
  std::deque<DeviceNotice> queue_;
};

const DeviceNotice kSerialDisplayArrived{
    DeviceNoticeKind::kArrival,
    "\\\\?\\USB#VID_2E3C&PID_5740#1-3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
    "/devices/pci0000:00/usb1/1-3"};
const DeviceNotice kHidDisplayRemoved{
    DeviceNoticeKind::kRemoval,
    "\\\\?\\USB#VID_5131&PID_2007#1-2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
    "/devices/pci0000:00/usb1/1-2"};

// True once the display's last frame is `frame` (the reader thread may be behind the link).
bool LastFrameBecomes(const test::PtyDisplay& display, const DisplayFrame& frame) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<DisplayFrame> frames = display.Frames();
    if (!frames.empty() && frames.back() == frame) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

struct Rig {
  explicit Rig(std::filesystem::path settingsPath, std::vector<std::string> ports,
               bool withLogind = false) {
    StreamingSessionOptions options;
    options.settingsPath = std::move(settingsPath);
    options.loadProvider = false;
    options.collectInventory = false;
    options.namedPorts = std::move(ports);
    options.sysfsRoot = "/nonexistent-quarnel-sysfs";  // only the test's display is probed
    options.makeHid = [this] { return std::make_unique<testing::RecordingHidDevice>(hidLog); };
    options.makeNotices = [this] {
      auto made = std::make_unique<ScriptedNotices>();
      notices = made.get();
      return made;
    };
    options.watchLogind = withLogind;
    options.makeLogind = [this] {
      auto made = std::make_unique<test::ScriptedLogind>();
      logind = made.get();
      return made;
    };
    options.makeSensorDevices = [this] {
      auto made = std::make_unique<ScriptedSensorDevices>();
      sensorDevices = made.get();
      return made;
    };
    options.interval = 10ms;
    options.sensors = &sensors;
    options.log = [this](LogCategory category, const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(std::string(LogCategoryName(category)) + ": " + line);
    };
    options.onLinkChange = [this](const std::string& why, bool serialDisplay) {
      std::lock_guard lock(mutex);
      linkChanges.push_back(why + (serialDisplay ? ": found" : ": lost"));
    };
    options.onNamedPortLost = [this] { ++namedPortsLost; };
    session = std::make_unique<StreamingSession>(std::move(options), view);
  }

  std::vector<std::string> LinkChanges() {
    std::lock_guard lock(mutex);
    return linkChanges;
  }
  std::size_t LogCount(const std::string& line) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
  }

  testing::HidLog hidLog;
  FixedSensors sensors;
  NullMonitorView view;
  ScriptedNotices* notices = nullptr;
  test::ScriptedLogind* logind = nullptr;
  ScriptedSensorDevices* sensorDevices = nullptr;
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<std::string> linkChanges;
  std::atomic<int> namedPortsLost{0};
  std::unique_ptr<StreamingSession> session;
};

TEST(StreamingSession, FirstStartFindsTheNamedDisplayByRetryOrNoticeAndStreams) {
  testing::TempFolder home;
  const auto settingsPath = home.path() / "Setting.ini";
  test::PtyDisplay display(test::kNoAnswer);
  Rig rig(settingsPath, {display.path()});
  StreamingSession& session = *rig.session;

  // A first start: the defaults are in memory and on disk, and nothing was probed yet.
  EXPECT_TRUE(session.loaded().firstStart);
  EXPECT_TRUE(session.loaded().defaultsWritten);
  EXPECT_TRUE(std::filesystem::is_regular_file(settingsPath));
  // Nothing registers an autostart entry here (quarneld's way), so the file says it is off.
  AppSettings expected = kDefaultSettings;
  expected.autoStart = AutoStart::kOff;
  EXPECT_EQ(session.settings(), expected);
  EXPECT_TRUE(display.Frames().empty());
  ASSERT_GE(session.NoticeFd(), 0);
  ASSERT_EQ(session.PortRetryInterval(), std::optional<std::chrono::milliseconds>(1s));

  // The display keeps silent at the first scan: nothing is held.
  session.Open();
  EXPECT_EQ(session.Connection(), DisplayConnection{});
  EXPECT_TRUE(session.RetryNamedPorts());
  EXPECT_FALSE(session.LinkPresent());

  // An arrival of a serial display scans again and finds it now that it answers; the link
  // change is told once.
  display.SetAnswer(test::kDisplayAnswer);
  rig.notices->Push(kSerialDisplayArrived);
  session.ReadNotices();
  EXPECT_EQ(rig.LinkChanges(), std::vector<std::string>{"device change: found"});
  EXPECT_EQ(session.Connection(),
            (DisplayConnection{DisplayProtocol::kSerialFrames, display.path(), {}}));

  // Settings the window applies reach the worker: every cycle sends (speed 2), only the
  // CPU clock takes part, turned by 1.
  TftConfig config;
  config.shown[RotationIndex(&SensorSnapshot::cpuClock)] = 1;
  config.speed = 2;
  config.turn = 1;
  session.ApplySettings(config);
  const std::size_t before = display.Frames().size();
  session.Start();
  ASSERT_TRUE(display.WaitForFrames(before + 2));
  session.Stop();
  // The end's last word is the all-off frame, once, after the values.
  ASSERT_TRUE(LastFrameBecomes(display, kAllOffFrame));
  const std::vector<DisplayFrame> frames = display.Frames();
  const std::size_t after = frames.size();
  EXPECT_EQ(frames[after - 2], BuildValueFrame(Turn{1}, MetricCode::kCpuClock, 3591));
  // Stopped means stopped, with the port still held.
  session.Stop();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(display.Frames().size(), after);
  EXPECT_EQ(session.Connection(),
            (DisplayConnection{DisplayProtocol::kSerialFrames, display.path(), {}}));
}

// A sleep: the worker stops, the all-off frame goes out and nothing follows it, and only then
// is the sleep lock let go; the wake scans the ports again, streams on and takes the lock
// again. The end after it is dark too.
TEST(StreamingSession, SleepLeavesTheDisplayDarkAndTheWakeStreamsAgain) {
  testing::TempFolder home;
  test::PtyDisplay display;
  Rig rig(home.path() / "Setting.ini", {display.path()}, true);
  StreamingSession& session = *rig.session;
  ASSERT_NE(rig.logind, nullptr);
  ASSERT_EQ(session.LogindFd(), rig.logind->Fd());
  session.Open();
  TftConfig config;
  config.shown[RotationIndex(&SensorSnapshot::cpuClock)] = 1;
  config.speed = 2;
  session.ApplySettings(config);
  const DisplayFrame value = BuildValueFrame(Turn{0}, MetricCode::kCpuClock, 3591);

  session.Start();
  EXPECT_EQ(rig.logind->LocksHeld(), 1u);
  ASSERT_TRUE(display.WaitForFrames(2));

  rig.logind->Push(LogindEvent::kGoingToSleep);
  session.ReadLogind();
  ASSERT_TRUE(LastFrameBecomes(display, kAllOffFrame));
  EXPECT_EQ(rig.logind->LocksHeld(), 0u);
  EXPECT_FALSE(session.engine().Running());
  const std::size_t dark = display.Frames().size();
  std::this_thread::sleep_for(100ms);  // ten cycles, were the worker running
  EXPECT_EQ(display.Frames().size(), dark);
  // Only the wake ends the sleep (the window's resume after a cancelled logout does not).
  session.Resume();
  EXPECT_FALSE(session.engine().Running());

  rig.logind->Push(LogindEvent::kWoke);
  session.ReadLogind();
  EXPECT_EQ(rig.logind->LocksTaken(), 2u);
  EXPECT_EQ(rig.logind->LocksHeld(), 1u);
  ASSERT_TRUE(LastFrameBecomes(display, value));
  // The worker scanned again before its first cycle, and the same display answered.
  const std::vector<DisplayFrame> woke = display.Frames();
  EXPECT_EQ(woke[dark], kProbeFrame);
  EXPECT_TRUE(rig.LinkChanges().empty());

  session.Stop();
  ASSERT_TRUE(LastFrameBecomes(display, kAllOffFrame));
  EXPECT_EQ(rig.logind->LocksHeld(), 0u);
}

// Without a worker that streamed (a window only rendered), the end sends nothing; and the
// HID display, whose report has no all-off frame, gets nothing new at the end.
TEST(StreamingSession, OnlyAStreamingSerialDisplayGetsTheAllOffFrame) {
  testing::TempFolder home;
  test::PtyDisplay display;
  {
    Rig rig(home.path() / "Setting.ini", {display.path()});
    rig.session->Open();
    rig.session->Stop();
  }
  std::this_thread::sleep_for(50ms);
  for (const DisplayFrame& frame : display.Frames()) EXPECT_NE(frame, kAllOffFrame);

  Rig rig(home.path() / "Setting.ini", {});
  rig.session->Open();
  rig.session->Start();
  std::this_thread::sleep_for(100ms);  // about ten cycles; the log is read once they ended
  rig.session->Stop();
  const testing::HidLog& hid = rig.hidLog;
  ASSERT_GE(hid.reports.size(), 1u);
  EXPECT_EQ(hid.calls.back(), "write");
  // Every report carries the same readings: nothing else went out at the end.
  for (const auto& report : hid.reports) EXPECT_EQ(report, hid.reports.front());
  const std::size_t calls = hid.calls.size();
  rig.session.reset();
  EXPECT_EQ(hid.calls.size(), calls + 1);
  EXPECT_EQ(hid.calls.back(), "close");
}

TEST(StreamingSession, NamedPortThatComesBackIsFoundByTheRetry) {
  testing::TempFolder home;
  test::PtyDisplay display(test::kNoAnswer);
  Rig rig(home.path() / "Setting.ini", {display.path()});
  rig.session->Open();
  EXPECT_FALSE(rig.session->LinkPresent());
  display.SetAnswer(test::kDisplayAnswer);
  EXPECT_TRUE(rig.session->RetryNamedPorts());
  EXPECT_TRUE(rig.session->LinkPresent());
  EXPECT_EQ(rig.LinkChanges(), std::vector<std::string>{"port came back: found"});
}

// A named display that went away (a simulator killed, a replug on a port without notices) is
// let go at the next cycle by its hang-up, which the owner is told of; it is probed every
// second for a minute, then every five seconds; the first frame after it is back is a value,
// at once. While it is held, nothing is probed.
TEST(StreamingSession, ALostNamedDisplayIsLookedForQuicklyThenCalmly) {
  testing::TempFolder home;
  // The named port is a link, as /dev/serial/by-id's are: it goes with the display, and a
  // display that comes back on another pty is found again under the same name. (A link left
  // to a closed pty would probe whatever test takes that pty's number next.)
  const std::filesystem::path named = home.path() / "display";
  const auto pointAt = [&named](const std::string& target) {
    std::filesystem::remove(named);
    if (!target.empty()) std::filesystem::create_symlink(target, named);
  };
  auto display = std::make_unique<test::PtyDisplay>();
  pointAt(display->path());
  Rig rig(home.path() / "Setting.ini", {named.string()});
  StreamingSession& session = *rig.session;
  session.Open();
  TftConfig config;
  config.shown[RotationIndex(&SensorSnapshot::cpuTemperature)] =
      1;  // speed 0: a value every fifth cycle once running
  session.ApplySettings(config);
  ASSERT_TRUE(session.LinkPresent());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(session.NamedPortsHeld());
  EXPECT_FALSE(session.RetryNamedPorts(start)) << "a held port was probed";

  display->Vanish();
  pointAt({});
  session.engine().RunCycle();
  EXPECT_FALSE(session.LinkPresent()) << "the hang-up was not noticed";
  EXPECT_FALSE(session.NamedPortsHeld());
  EXPECT_EQ(rig.namedPortsLost, 1);
  display.reset();

  // Quick: every tick probes (each finds nothing behind the name).
  for (int second = 1; second <= 3; ++second) {
    EXPECT_TRUE(session.RetryNamedPorts(start + std::chrono::seconds(second)));
  }
  EXPECT_FALSE(session.LinkPresent());

  test::PtyDisplay back;
  pointAt(back.path());
  // Within the quick minute the next tick finds it...
  EXPECT_TRUE(session.RetryNamedPorts(start + 4s));
  ASSERT_TRUE(session.LinkPresent());
  // ...and the next cycle sends a value frame, not a rotation period later.
  const std::size_t framesBefore = back.Frames().size();
  session.engine().RunCycle();
  ASSERT_TRUE(back.WaitForFrames(framesBefore + 1));
  EXPECT_EQ(DecodeFrame(back.Frames().back()).kindCode,
            static_cast<std::uint8_t>(FrameKind::kValue));
  EXPECT_FALSE(session.RetryNamedPorts(start + 5s)) << "a held port was probed";

  // Lost again (the owner is told, and its retry at 10 s starts the quick minute again) and
  // not back within the minute: after it, a probe at most every 5 s.
  back.Vanish();
  pointAt({});
  session.engine().RunCycle();
  ASSERT_FALSE(session.LinkPresent());
  EXPECT_EQ(rig.namedPortsLost, 2);
  for (int second = 10; second < 70; ++second) {
    EXPECT_TRUE(session.RetryNamedPorts(start + std::chrono::seconds(second))) << second;
  }
  test::PtyDisplay late;
  pointAt(late.path());
  EXPECT_FALSE(session.RetryNamedPorts(start + 71s)) << "probed again within 5 s";
  EXPECT_FALSE(session.LinkPresent());
  EXPECT_TRUE(session.RetryNamedPorts(start + 74s)) << "the slow probe is due";
  EXPECT_TRUE(session.LinkPresent());
}

// Another program holds the display's port: said once in the log and in the connection,
// however often the retry finds it so, and once again when the port is free.
TEST(StreamingSession, APortHeldByAnotherProgramIsReportedBusyOnce) {
  testing::TempFolder home;
  test::PtyDisplay display;
  // A terminal program's lock, as the link's own open takes it.
  const int other = ::open(display.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  Rig rig(home.path() / "Setting.ini", {display.path()});
  StreamingSession& session = *rig.session;
  session.Open();
  const auto start = std::chrono::steady_clock::now();
  for (int second = 1; second <= 3; ++second) {
    session.RetryNamedPorts(start + std::chrono::seconds(second));
  }
  EXPECT_EQ(session.Connection(), (DisplayConnection{std::nullopt, {}, display.path()}));
  const std::string inUse = "device: port " + display.path() + " is in use";
  EXPECT_EQ(rig.LogCount(inUse), 1u);

  ::close(other);
  session.RetryNamedPorts(start + 4s);
  EXPECT_EQ(session.Connection(),
            (DisplayConnection{DisplayProtocol::kSerialFrames, display.path(), {}}));
  EXPECT_EQ(rig.LogCount("device: port " + display.path() + " is no longer in use"), 1u);
  EXPECT_EQ(rig.LogCount(inUse), 1u);
}

// A display that stops reading fails every write after its bound; the log says so once, not
// once a frame, and the worker goes on.
TEST(StreamingSession, AStuckDisplaysFailedWritesAreToldOnce) {
  testing::TempFolder home;
  test::PtyDisplay display;
  Rig rig(home.path() / "Setting.ini", {display.path()});
  StreamingSession& session = *rig.session;
  session.Open();
  TftConfig config;
  config.shown[RotationIndex(&SensorSnapshot::cpuClock)] = 1;
  config.animation = 1;
  config.speed = 2;  // with the animation, a frame every cycle
  session.ApplySettings(config);
  ASSERT_TRUE(session.LinkPresent());
  display.StopReading();
  const std::string failed =
      "device: writing to the serial display failed: " + display.path() + "; trying on";
  // The write waits out its bound on the port's own thread; the cycles after it tell the
  // failure, and the writes failing after it are not told again.
  for (int i = 0; i < 400 && rig.LogCount(failed) == 0; ++i) {
    session.engine().RunCycle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(rig.LogCount(failed), 1u);
  for (int i = 0; i < 60; ++i) {
    session.engine().RunCycle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(rig.LogCount(failed), 1u);
  EXPECT_TRUE(session.LinkPresent()) << "a stuck display is not a gone one";
}

TEST(StreamingSession, WithoutASerialDisplayTheHidDisplayCarriesAndItsRemovalDropsIt) {
  testing::TempFolder home;
  Rig rig(home.path() / "Setting.ini", {});
  StreamingSession& session = *rig.session;
  session.Open();
  EXPECT_EQ(session.PortRetryInterval(), std::nullopt);
  session.engine().RunCycle();  // opens the HID display
  EXPECT_EQ(session.Connection(), (DisplayConnection{DisplayProtocol::kHidReport, {}, {}}));
  rig.notices->Push(kHidDisplayRemoved);
  session.ReadNotices();
  EXPECT_EQ(session.Connection(), DisplayConnection{});
  EXPECT_EQ(rig.hidLog.calls.back(), "close");
}

TEST(StreamingSession, ASensorChipOrGpuComingOrGoingHasTheWorkerLookForTheSensorsAgain) {
  testing::TempFolder home;
  Rig rig(home.path() / "Setting.ini", {});
  StreamingSession& session = *rig.session;
  session.Open();
  ASSERT_NE(rig.sensorDevices, nullptr);
  ASSERT_EQ(session.SensorDeviceFd(), rig.sensorDevices->Fd());

  // A device event that adds or removes no sensor (a monitor plugged into the GPU) is read
  // and leaves the sensors as they are.
  rig.sensorDevices->Push(false);
  ASSERT_TRUE(Readable(session.SensorDeviceFd()));
  session.ReadSensorDeviceEvents();
  EXPECT_FALSE(Readable(session.SensorDeviceFd()));
  session.engine().RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries.load(), 0);

  // Two that do, read together, make one search, made by the worker before its next
  // readings rather than on the caller's thread.
  rig.sensorDevices->Push(true);
  rig.sensorDevices->Push(true);
  session.ReadSensorDeviceEvents();
  EXPECT_EQ(rig.sensors.rediscoveries.load(), 0);
  session.engine().RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries.load(), 1);
  session.engine().RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries.load(), 1);

  // quarneld's SIGHUP asks for it directly.
  session.RediscoverSensors();
  session.engine().RunCycle();
  EXPECT_EQ(rig.sensors.rediscoveries.load(), 2);
}

TEST(StreamingSession, AnUnusableSettingsFileIsToldAndLeftAlone) {
  testing::TempFolder home;
  const auto settingsPath = home.path() / "Setting.ini";
  ASSERT_EQ(mkfifo(settingsPath.c_str(), 0600), 0);
  Rig rig(settingsPath, {});
  EXPECT_EQ(rig.session->settings(), kDefaultSettings);
  ASSERT_EQ(rig.log.size(), 1u);
  EXPECT_EQ(rig.log[0].rfind("settings: ", 0), 0u) << rig.log[0];
  EXPECT_NE(rig.log[0].find(settingsPath.string()), std::string::npos) << rig.log[0];
  EXPECT_TRUE(std::filesystem::is_fifo(settingsPath));
}

// Whoever changes Setting.ini while the session streams (quarneld beside the window, an
// editor that saves by renaming a temporary file over it), the display follows within the
// next cycles: here every value switched off gives all-off frames.
TEST(StreamingSession, AHandEditOfTheSettingsReachesTheDisplay) {
  testing::TempFolder home;
  const auto settingsPath = home.path() / "Setting.ini";
  test::PtyDisplay display;
  Rig rig(settingsPath, {display.path()});
  StreamingSession& session = *rig.session;
  ASSERT_GE(session.SettingsFd(), 0);
  session.Open();
  ASSERT_TRUE(session.LinkPresent());
  session.Start();
  ASSERT_TRUE(display.WaitForFrames(display.Frames().size() + 2));
  EXPECT_FALSE(session.ReloadSettings()) << "nothing changed yet";

  const auto temporary = home.path() / ".Setting.ini.swp";
  testing::WriteFile(temporary,
                     "[QUARNEL SETTINGS]\nTEMPERATURE=0\nATUO START=1\nTFT_CTEMP=0\n"
                     "TFT_CFREQ=0\nTFT_CTRPM=0\nTFT_CPOWER=0\nTFT_GTEMP=0\nTFT_GFREQ=0\n"
                     "TFT_GTRPM=0\nTFT_GPOWER=0\nTFT_OPEN=0\nTFT_SPEED=2\nTFT_ANIMATION=0\n"
                     "TFT_TURN=0\n");
  std::filesystem::rename(temporary, settingsPath);
  pollfd ready{session.SettingsFd(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1) << "the edit was not noticed";
  EXPECT_TRUE(session.ReloadSettings());
  EXPECT_EQ(session.settings().tftConfig, (TftConfig{.speed = 2}));
  EXPECT_EQ(session.settings().temperatureUnit, TemperatureUnit{0});

  const std::size_t before = display.Frames().size();
  ASSERT_TRUE(display.WaitForFrames(before + 3));
  EXPECT_EQ(display.Frames().back(), kAllOffFrame);
  session.Stop();

  // A file that has gone changes nothing: the values stay as they were.
  std::filesystem::remove(settingsPath);
  EXPECT_FALSE(session.ReloadSettings(true));
  EXPECT_EQ(session.settings().tftConfig, (TftConfig{.speed = 2}));
}

// A writer that rewrites Setting.ini in place (an editor, a script, a full disk) shows the
// file half-written for a moment. Followed live, no such moment is applied: the settings
// stay, it is told once, and the next whole file is applied. A change the user makes after
// one writes the whole record back, not a file of one key.
TEST(StreamingSession, AHalfWrittenSettingsFileIsNeverApplied) {
  testing::TempFolder home;
  const auto settingsPath = home.path() / "Setting.ini";
  Rig rig(settingsPath, {});
  StreamingSession& session = *rig.session;
  session.Open();
  const std::string whole =
      "[QUARNEL SETTINGS]\nTEMPERATURE=0\nATUO START=1\nTFT_CTEMP=1\n"
      "TFT_CFREQ=0\nTFT_CTRPM=0\nTFT_CPOWER=0\nTFT_GTEMP=0\nTFT_GFREQ=0\n"
      "TFT_GTRPM=0\nTFT_GPOWER=0\nTFT_OPEN=0\nTFT_SPEED=1\nTFT_ANIMATION=0\n"
      "TFT_TURN=2\n";
  testing::WriteFile(settingsPath, whole);
  ASSERT_TRUE(session.ReloadSettings(true));
  const AppSettings good = session.settings();
  ASSERT_EQ(good.tftConfig.turn, 2);

  const struct {
    const char* name;
    std::string text;
  } moments[] = {
      {"empty", ""},
      {"no section", "TEMPERATURE=1\nTFT_SPEED=2\n"},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"cut within the last value", whole.substr(0, whole.size() - 2)},
      {"a section of blanks", "[QUARNEL SETTINGS]\n\n"},
  };
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.name);
    testing::WriteFile(settingsPath, moment.text);
    EXPECT_FALSE(session.ReloadSettings(true));
    EXPECT_EQ(session.settings(), good);
    EXPECT_EQ(session.engine().DisplaySettings(), good.tftConfig);
  }
  EXPECT_EQ(rig.LogCount("settings: " + settingsPath.string() +
                         " is not a whole settings file (empty, without [QUARNEL SETTINGS] or "
                         "cut short); keeping the settings"),
            1u);

  // The user's change after such a moment: the file is whole again, with that change.
  testing::WriteFile(settingsPath, "");
  EXPECT_FALSE(session.ReloadSettings(true));
  AppSettings changed = good;
  changed.tftConfig.speed = 2;
  ASSERT_TRUE(session.StoreSetting(kKeyTftSpeed, 2, changed));
  IniFile reread;
  reread.SetPath(settingsPath);
  EXPECT_EQ(ReadSettingsFile(reread), changed);
  EXPECT_TRUE(session.ReloadSettings(true));
  EXPECT_EQ(session.settings(), changed);
}

}  // namespace
}  // namespace quarnel
