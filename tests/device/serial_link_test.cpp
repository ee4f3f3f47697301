// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/serial_link.h"
#include "device/serial_port_enumeration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "pty_display.h"
#include "sysfs_fixture.h"

namespace quarnel {

// The link's single-port write, which only its broadcast uses in the program.
class SerialLinkTestAccess {
 public:
  static bool WriteFrame(CSerialLink& link, std::size_t slot, const DisplayFrame& frame) {
    return link.WriteFrame(slot, frame);
  }
};

namespace {

using test::PtyDisplay;

bool WriteFrame(const std::unique_ptr<CSerialLink>& link, std::size_t slot,
                const DisplayFrame& frame) {
  return SerialLinkTestAccess::WriteFrame(*link, slot, frame);
}

// A pseudo-terminal the test drives by hand: what arrives on its master side is what the
// device would have received.
struct RawPty {
  RawPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~RawPty() {
    if (master >= 0) ::close(master);
  }
  RawPty(const RawPty&) = delete;
  RawPty& operator=(const RawPty&) = delete;
  std::string Received() const {
    char buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  int master = -1;
  std::string path;
};

// A link that sees only the given ports: the fixture's tty class is empty, so the test
// never touches the machine's own serial ports.
class SerialLinkTest : public testing::Test {
 protected:
  std::unique_ptr<CSerialLink> MakeLink(std::vector<std::string> ports,
                                        std::function<void()> onHangUp = {}) {
    SerialLinkOptions options;
    options.onHangUp = std::move(onHangUp);
    options.sysfsRoot = sysfs_.root();
    options.extraPorts = std::move(ports);
    // The stand-in displays answer from a thread; give a busy CI machine time to run it.
    options.probeWait = std::chrono::milliseconds(300);
    options.log = [this](const std::string& line) { log_.push_back(line); };
    options.onNamedPortLost = [this] { ++namedPortsLost_; };
    return std::make_unique<CSerialLink>(std::move(options));
  }

  static std::vector<PortScanStatus> Statuses(const CSerialLink& link) {
    std::vector<PortScanStatus> statuses;
    for (const PortScanResult& result : link.LastScanResults()) statuses.push_back(result.status);
    return statuses;
  }

  test::SysfsFixture sysfs_;
  std::vector<std::string> log_;
  std::atomic<int> namedPortsLost_{0};
};

TEST_F(SerialLinkTest, HoldsOnlyPortsAnsweringABackslash) {
  PtyDisplay answering;
  PtyDisplay silent(test::kNoAnswer);
  PtyDisplay wrong(std::vector<std::uint8_t>{0x41, 0x5C});
  PtyDisplay backslashOnly(std::vector<std::uint8_t>{0x5C});
  auto link = MakeLink({silent.path(), answering.path(), wrong.path(), backslashOnly.path()});

  EXPECT_EQ(link->Scan(), 1);
  EXPECT_EQ(Statuses(*link),
            (std::vector<PortScanStatus>{PortScanStatus::kSilent, PortScanStatus::kAnswered,
                                         PortScanStatus::kWrongAnswer, PortScanStatus::kAnswered}));
  EXPECT_EQ(DescribeScanResult(link->LastScanResults()[2]), "silent (answered 0x41)");
  const auto held = link->HeldPorts();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].slot, 1u);
  EXPECT_EQ(held[0].path, answering.path());
  EXPECT_EQ(held[1].slot, 3u);
  // Every port got exactly the probe.
  for (PtyDisplay* display : {&answering, &silent, &wrong, &backslashOnly}) {
    ASSERT_TRUE(display->WaitForFrames(1));
    EXPECT_EQ(display->Frames(), std::vector<DisplayFrame>{kProbeFrame});
  }
}

TEST_F(SerialLinkTest, NoPortsMeansNothingHeld) {
  auto link = MakeLink({});
  EXPECT_EQ(link->Scan(), 0);
  EXPECT_EQ(link->HeldPortCount(), 0u);
  EXPECT_TRUE(link->LastScanResults().empty());
  EXPECT_EQ(link->Broadcast(kAllOffFrame).held, 0u);
}

TEST_F(SerialLinkTest, BroadcastReachesEveryHeldPort) {
  PtyDisplay first;
  PtyDisplay second;
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->HeldPortCount(), 2u);
  const DisplayFrame clock = BuildValueFrame(Turn{0}, MetricCode::kCpuClock, 3600);
  EXPECT_EQ(link->Broadcast(clock).written, 2u);
  EXPECT_EQ(link->Broadcast(kAnimationFrame).held, 2u);
  EXPECT_TRUE(WriteFrame(link, 1, kAllOffFrame));
  EXPECT_FALSE(WriteFrame(link, 2, kAllOffFrame));  // an empty slot
  ASSERT_TRUE(first.WaitForFrames(3));
  ASSERT_TRUE(second.WaitForFrames(4));
  EXPECT_EQ(first.Frames(), (std::vector<DisplayFrame>{kProbeFrame, clock, kAnimationFrame}));
  EXPECT_EQ(second.Frames(),
            (std::vector<DisplayFrame>{kProbeFrame, clock, kAnimationFrame, kAllOffFrame}));
}

TEST_F(SerialLinkTest, ProbingTheExtraPortsAgainKeepsTheHeldOnes) {
  PtyDisplay held;
  PtyDisplay late(test::kNoAnswer);
  auto link = MakeLink({held.path(), late.path()});
  ASSERT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->ProbeExtraPorts(), 0u);  // still silent

  late.SetAnswer(test::kDisplayAnswer);
  EXPECT_EQ(link->ProbeExtraPorts(), 1u);
  const auto ports = link->HeldPorts();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].path, held.path());
  EXPECT_EQ(ports[1].slot, 1u);
  EXPECT_EQ(ports[1].path, late.path());
  EXPECT_EQ(link->ProbeExtraPorts(), 0u);  // both held: nothing is probed again

  EXPECT_EQ(link->Broadcast(kAnimationFrame).written, 2u);
  ASSERT_TRUE(late.WaitForFrames(4));
  ASSERT_TRUE(held.WaitForFrames(2));
  EXPECT_EQ(held.Frames(), (std::vector<DisplayFrame>{kProbeFrame, kAnimationFrame}));
  EXPECT_EQ(late.Frames(),
            (std::vector<DisplayFrame>{kProbeFrame, kProbeFrame, kProbeFrame, kAnimationFrame}));
}

// While every named port is held there is nothing to retry; however one is let go, the
// owner is told once (so its retry starts again), and a probe that finds it again ends that.
TEST_F(SerialLinkTest, LosingAHeldNamedPortIsToldOnceHoweverItGoes) {
  struct Case {
    const char* how;
    // Lets the first display's port go.
    std::function<void(CSerialLink&, PtyDisplay&)> letGo;
  };
  // Repeats `step` until fewer than `held` ports are held (a hang-up is seen on the port's
  // own thread, soon but not at once).
  const auto until = [](CSerialLink& link, std::size_t held, const std::function<void()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (link.HeldPortCount() >= held && std::chrono::steady_clock::now() < deadline) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const Case cases[] = {
      {"hung up",
       [&](CSerialLink& link, PtyDisplay& display) {
         display.Vanish();
         until(link, 2, [&] { link.DropHungUpPorts(); });
       }},
      {"a write failed",
       [&](CSerialLink& link, PtyDisplay& display) {
         display.Vanish();
         until(link, 2, [&] { link.Broadcast(kAnimationFrame); });
       }},
      {"removed",
       [](CSerialLink& link, PtyDisplay&) { link.ClosePortsOfDevice("/devices/usb1/1-1"); }},
      {"a rescan it did not answer",
       [](CSerialLink& link, PtyDisplay& display) {
         display.SetAnswer(test::kNoAnswer);
         link.Scan();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PtyDisplay first;
    PtyDisplay second;
    sysfs_.AddTty(TtyNameOfPort(first.path()), "usb1/1-1/1-1:1.0");
    sysfs_.AddUsbDevice("usb1/1-1", "2e3c", "5740");
    namedPortsLost_ = 0;
    auto link = MakeLink({first.path(), second.path()});
    EXPECT_FALSE(link->NamedPortsHeld()) << "nothing probed yet";
    ASSERT_EQ(link->Scan(), 1);
    ASSERT_TRUE(link->NamedPortsHeld());

    c.letGo(*link, first);
    EXPECT_EQ(link->HeldPortCount(), 1u);
    EXPECT_FALSE(link->NamedPortsHeld());
    EXPECT_EQ(namedPortsLost_, 1);
    // The other one going too changes nothing more to tell: the retry is already needed.
    second.Vanish();
    until(*link, 1, [&] { link->DropHungUpPorts(); });
    EXPECT_EQ(link->HeldPortCount(), 0u);
    EXPECT_EQ(namedPortsLost_, 1);
    std::filesystem::remove_all(sysfs_.root() / "devices");
    std::filesystem::remove_all(sysfs_.root() / "class");
  }

  // Found again by the retry: held, until it is lost again.
  PtyDisplay display;
  namedPortsLost_ = 0;
  auto link = MakeLink({display.path()});
  display.SetAnswer(test::kNoAnswer);
  ASSERT_EQ(link->Scan(), 0);
  EXPECT_FALSE(link->NamedPortsHeld());
  display.SetAnswer(test::kDisplayAnswer);
  ASSERT_EQ(link->ProbeExtraPorts(), 1u);
  EXPECT_TRUE(link->NamedPortsHeld());
  EXPECT_EQ(link->ProbeExtraPorts(), 0u);
  EXPECT_EQ(namedPortsLost_, 0);
  display.Vanish();
  until(*link, 1, [&] { link->DropHungUpPorts(); });
  EXPECT_FALSE(link->NamedPortsHeld());
  EXPECT_EQ(namedPortsLost_, 1);
}

// CI runs as root, which TIOCEXCL does not stop, so the other program holds the lock.
TEST_F(SerialLinkTest, SkipsABusyPort) {
  PtyDisplay display;
  const int other = ::open(display.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  auto link = MakeLink({display.path(), "/nonexistent/tty"});
  EXPECT_EQ(link->Scan(), 0);
  EXPECT_EQ(Statuses(*link),
            (std::vector<PortScanStatus>{PortScanStatus::kBusy, PortScanStatus::kCannotOpen}));
  EXPECT_EQ(DescribeScanResult(link->LastScanResults()[1]),
            "cannot open: No such file or directory");
  ::close(other);
  EXPECT_EQ(link->Scan(), 1);
}

TEST_F(SerialLinkTest, RescanClosesAndReopensInTheNewOrder) {
  PtyDisplay first;
  PtyDisplay second;
  // Named by links (as /dev/serial/by-id's are), which the test turns round later.
  const std::filesystem::path a = sysfs_.root() / "display-a";
  const std::filesystem::path b = sysfs_.root() / "display-b";
  std::filesystem::create_directories(sysfs_.root());
  std::filesystem::create_symlink(first.path(), a);
  std::filesystem::create_symlink(second.path(), b);
  auto link = MakeLink({a.string(), b.string()});
  ASSERT_EQ(link->Scan(), 1);

  // A port that stops answering is dropped, and closed: another program can now lock it.
  first.SetAnswer(test::kNoAnswer);
  EXPECT_EQ(link->Scan(), 1);
  ASSERT_EQ(link->HeldPorts().size(), 1u);
  EXPECT_EQ(link->HeldPorts()[0].path, b.string());
  {
    const int other = ::open(first.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
  }

  // It answers again, and the names now lead the other way round: slots follow the names.
  first.SetAnswer(test::kDisplayAnswer);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  std::filesystem::create_symlink(second.path(), a);
  std::filesystem::create_symlink(first.path(), b);
  EXPECT_EQ(link->Scan(), 1);
  const auto held = link->HeldPorts();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].path, a.string());
  EXPECT_EQ(held[1].path, b.string());
  // The first slot's frame reaches the display now behind the first name.
  const std::size_t secondBefore = second.Frames().size();
  const std::size_t firstBefore = first.Frames().size();
  ASSERT_TRUE(WriteFrame(link, 0, kAllOffFrame));
  ASSERT_TRUE(second.WaitForFrames(secondBefore + 1));
  EXPECT_EQ(second.Frames().back(), kAllOffFrame);
  EXPECT_EQ(first.Frames().size(), firstBefore);
  ASSERT_TRUE(first.WaitForFrames(3));
  ASSERT_TRUE(second.WaitForFrames(3));
  EXPECT_EQ(first.Frames(), (std::vector<DisplayFrame>(3, kProbeFrame)));
}

TEST_F(SerialLinkTest, TheSamePortUnderTwoNamesIsProbedOnce) {
  PtyDisplay display;
  const auto link =
      std::filesystem::temp_directory_path() / ("quarnel-port-link-" + std::to_string(::getpid()));
  std::filesystem::remove(link);
  std::filesystem::create_symlink(display.path(), link);
  auto serialLink = MakeLink({display.path(), link.string()});
  EXPECT_EQ(serialLink->Scan(), 1);
  EXPECT_EQ(serialLink->LastScanResults().size(), 1u);
  std::filesystem::remove(link);
}

TEST_F(SerialLinkTest, AVanishedDisplayIsForgotten) {
  PtyDisplay first;
  PtyDisplay second;
  std::mutex mutex;
  std::condition_variable changed;
  int hangUps = 0;
  auto link = MakeLink({first.path(), second.path()}, [&] {
    std::lock_guard lock(mutex);
    ++hangUps;
    changed.notify_all();
  });
  ASSERT_EQ(link->Scan(), 1);
  // Gone between frames: told at once, before any frame is due, one port after the other.
  const auto waitForHangUps = [&](int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return hangUps == count; });
  };
  first.Vanish();
  ASSERT_TRUE(waitForHangUps(1));
  EXPECT_EQ(link->DropHungUpPorts(), 1u);
  second.Vanish();
  ASSERT_TRUE(waitForHangUps(2));
  const BroadcastResult result = link->Broadcast(kAllOffFrame);
  EXPECT_EQ(result.written + result.failed + result.pending, 0u);
  EXPECT_EQ(result.held, 0u);
  EXPECT_TRUE(link->HeldPorts().empty());
  EXPECT_EQ(link->HeldPortCount(), 0u);
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "serial display gone (hung up): " + first.path() + "; port closed",
                      "serial display gone (hung up): " + second.path() + "; port closed"}));
}

// A display that stops reading makes every write to it wait out its bound: the other
// display still gets every frame as it is sent, and the stuck one is told once.
TEST_F(SerialLinkTest, ADisplayThatStopsReadingHoldsBackNoOther) {
  PtyDisplay stuck;
  PtyDisplay working;
  auto link = MakeLink({stuck.path(), working.path()});
  ASSERT_EQ(link->Scan(), 1);
  stuck.StopReading();
  const auto start = std::chrono::steady_clock::now();
  constexpr std::size_t kFrames = 20;
  for (std::size_t i = 0; i < kFrames; ++i) {
    const BroadcastResult result = link->Broadcast(kAnimationFrame);
    // The stuck port is still writing; the working one took the frame (or, on a loaded
    // machine, takes it just after the broadcast's short wait).
    EXPECT_GE(result.pending, 1u);
    EXPECT_EQ(result.held, 2u);
  }
  // Twenty frames in less than the one write bound the stuck port waits out (2.3 s): the
  // broadcasts did not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2300));
  ASSERT_TRUE(working.WaitForFrames(1 + kFrames));
  // Its write fails once its bound has passed; a later look tells it, once.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  link->Broadcast(kAnimationFrame);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  link->DropHungUpPorts();
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "writing to the serial display failed: " + stuck.path() + "; trying on"}));
  EXPECT_EQ(link->HeldPortCount(), 2u);
}

// A port whose far side never reads cannot take the probe: it is given up on within the
// probe's wait, told once, and the display beside it is found all the same.
TEST_F(SerialLinkTest, AProbeNobodyReadsEndsWithinTheWait) {
  PtyDisplay stuck;
  PtyDisplay working;
  stuck.StopReading();
  auto link = MakeLink({stuck.path(), working.path()});
  EXPECT_EQ(link->Scan(), 1);
  EXPECT_EQ(Statuses(*link),
            (std::vector<PortScanStatus>{PortScanStatus::kNotReading, PortScanStatus::kAnswered}));
  EXPECT_EQ(DescribeScanResult(link->LastScanResults()[0]), "not reading");
  // Closing it throws away what it did not take, so a later probe may go out, unanswered.
  for (int scan = 0; scan < 3; ++scan) {
    EXPECT_EQ(link->Scan(), 1);
    const PortScanStatus status = Statuses(*link)[0];
    EXPECT_TRUE(status == PortScanStatus::kNotReading || status == PortScanStatus::kSilent);
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"serial port " + stuck.path() +
                                            " does not read: it takes no probe"}));
}

// A display that answers a probe is new until it has had a frame: the worker gives it one
// of its own while the others keep their rotation.
TEST_F(SerialLinkTest, ANewDisplayIsKnownUntilItHasAFrame) {
  PtyDisplay first;
  PtyDisplay second(test::kNoAnswer);
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->NewPortCount(), 1u);
  EXPECT_EQ(link->Broadcast(kAnimationFrame).written, 1u);
  EXPECT_EQ(link->NewPortCount(), 0u);

  second.SetAnswer(test::kDisplayAnswer);
  EXPECT_EQ(link->ProbeExtraPorts(), 1u);
  EXPECT_EQ(link->NewPortCount(), 1u);
  EXPECT_EQ(link->SendToNewPorts(kAllOffFrame).written, 1u);
  EXPECT_EQ(link->NewPortCount(), 0u);
  ASSERT_TRUE(second.WaitForFrames(3));
  EXPECT_EQ(second.Frames(), (std::vector<DisplayFrame>{kProbeFrame, kProbeFrame, kAllOffFrame}));
  ASSERT_TRUE(first.WaitForFrames(2));
  EXPECT_EQ(first.Frames(), (std::vector<DisplayFrame>{kProbeFrame, kAnimationFrame}));
}

// A display that stopped reading is told once; one that takes its name and slot afterwards is
// a new display, not the old one working again.
TEST_F(SerialLinkTest, ANewDisplayInAFailedOnesSlotIsNotToldAsWorkingAgain) {
  const auto named =
      std::filesystem::temp_directory_path() / ("quarnel-port-again-" + std::to_string(::getpid()));
  auto stuck = std::make_unique<PtyDisplay>();
  std::filesystem::remove(named);
  std::filesystem::create_symlink(stuck->path(), named);
  auto link = MakeLink({named.string()});
  ASSERT_EQ(link->Scan(), 1);
  stuck->StopReading();
  const std::string failed =
      "writing to the serial display failed: " + named.string() + "; trying on";
  for (int i = 0; i < 100 && std::find(log_.begin(), log_.end(), failed) == log_.end(); ++i) {
    link->Broadcast(kAnimationFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(std::find(log_.begin(), log_.end(), failed), log_.end());
  stuck->Vanish();
  for (int i = 0; i < 200 && link->DropHungUpPorts() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(link->HeldPortCount(), 0u);

  PtyDisplay fresh;
  std::filesystem::remove(named);
  std::filesystem::create_symlink(fresh.path(), named);
  ASSERT_EQ(link->ProbeExtraPorts(), 1u);
  EXPECT_EQ(link->Broadcast(kAnimationFrame).written, 1u);
  for (const std::string& line : log_) {
    EXPECT_EQ(line.find("works again"), std::string::npos) << line;
  }
  std::filesystem::remove(named);
}

TEST(SerialPort, WritesToAVanishedDeviceReportItGone) {
  test::SilentPty pty;
  OpenedPort opened = OpenSerialPort(pty.path());
  ASSERT_TRUE(opened.port);
  EXPECT_EQ(opened.port->Write(kProbeFrame), WriteOutcome::kWritten);
  pty.Vanish();
  // Gone, not a write that waited for its deadline.
  EXPECT_EQ(opened.port->Write(kProbeFrame), WriteOutcome::kGone);
  std::vector<std::uint8_t> answer(9);
  EXPECT_TRUE(opened.port->ReadAvailable(answer).gone);
}

TEST(SerialPort, AWriteNobodyReadsEndsAtItsDeadline) {
  test::SilentPty pty;
  OpenedPort opened = OpenSerialPort(pty.path());
  ASSERT_TRUE(opened.port);
  WriteOutcome outcome = WriteOutcome::kWritten;
  // The pty's buffer fills within a few thousand frames; the next write must give up.
  for (int i = 0; i < 100000 && outcome == WriteOutcome::kWritten; ++i) {
    outcome = opened.port->Write(kAllOffFrame);
  }
  EXPECT_EQ(outcome, WriteOutcome::kFailed);
}

TEST(SerialPort, RefusesWhatIsNotATerminal) {
  const OpenedPort opened = OpenSerialPort("/dev/null");
  EXPECT_FALSE(opened.port);
  EXPECT_EQ(opened.fault, OpenFault::kCannotOpen);
  EXPECT_EQ(opened.reason, "not a serial port");
}

// The kernel removes the device's sysfs entries before udev reports the removal: the ports
// are found by the devpath they remembered when they were opened.
TEST_F(SerialLinkTest, ClosesThePortsOfOneUsbDeviceByItsDevpath) {
  PtyDisplay first;
  PtyDisplay second;
  // The two displays hang off USB devices 1-1 and 1-10: a name prefix must not match.
  sysfs_.AddTty(TtyNameOfPort(first.path()), "usb1/1-1/1-1:1.0");
  sysfs_.AddUsbDevice("usb1/1-1", "2e3c", "5740");
  sysfs_.AddTty(TtyNameOfPort(second.path()), "usb1/1-10/1-10:1.0");
  sysfs_.AddUsbDevice("usb1/1-10", "2e3c", "5740");
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  ASSERT_EQ(link->HeldPorts().size(), 2u);
  EXPECT_EQ(link->HeldPorts()[0].usbDevpath, "/devices/usb1/1-1");
  std::filesystem::remove_all(sysfs_.root() / "devices");
  std::filesystem::remove_all(sysfs_.root() / "class");

  EXPECT_EQ(link->ClosePortsOfDevice("/devices/usb1/1-1"), 1u);
  ASSERT_EQ(link->HeldPorts().size(), 1u);
  EXPECT_EQ(link->HeldPorts()[0].path, second.path());
  EXPECT_EQ(log_, (std::vector<std::string>{"serial display removed: /devices/usb1/1-1 (" +
                                            first.path() + "); port closed"}));
  EXPECT_EQ(link->ClosePortsOfDevice("/devices/usb1/1-9"), 1u);
  EXPECT_EQ(link->ClosePortsOfDevice(""), 1u);
  EXPECT_EQ(link->ClosePortsOfDevice("/devices/usb1"), 0u);  // the hub went, and all below it
}

// A PC with the display, a USB serial adapter and a legacy UART: by default only the
// display's port is opened; the others receive nothing and keep their settings.
TEST_F(SerialLinkTest, ProbesOnlyTheDisplaysPortsUnlessToldOtherwise) {
  PtyDisplay display;
  PtyDisplay adapter;
  const auto devRoot = sysfs_.root() / "dev";
  std::filesystem::create_directories(devRoot);
  std::filesystem::create_symlink(display.path(), devRoot / "ttyACM0");
  std::filesystem::create_symlink(adapter.path(), devRoot / "ttyUSB0");
  sysfs_.AddTty("ttyACM0", "usb1/1-2/1-2:1.0");
  sysfs_.AddUsbDevice("usb1/1-2", "2E3C", "5740");
  sysfs_.AddTty("ttyUSB0", "usb1/1-3/1-3:1.0/ttyUSB0");
  sysfs_.AddUsbDevice("usb1/1-3", "0403", "6001");
  sysfs_.AddTty("ttyS0", "pnp0/00:05", "4");
  termios before{};
  ASSERT_EQ(tcgetattr(adapter.Master(), &before), 0);

  SerialLinkOptions options;
  options.sysfsRoot = sysfs_.root();
  options.devRoot = devRoot;
  options.probeWait = std::chrono::milliseconds(300);
  auto link = std::make_unique<CSerialLink>(options);
  EXPECT_EQ(link->Scan(), 1);
  std::vector<std::string> lines;
  for (const PortScanResult& result : link->LastScanResults()) {
    lines.push_back(std::filesystem::path(result.path).filename().string() + " " +
                    DescribeScanResult(result));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ttyACM0 answered",
                       "ttyS0 not probed: not the display: not a USB device",
                       "ttyUSB0 not probed: not the display: 0403:6001",
                   }));
  ASSERT_EQ(link->HeldPorts().size(), 1u);
  EXPECT_EQ(link->HeldPorts()[0].usbDevpath, "/devices/usb1/1-2");
  termios after{};
  ASSERT_EQ(tcgetattr(adapter.Master(), &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  // Named by the user, or every port asked for: the adapter is probed too.
  SerialLinkOptions named = options;
  named.extraPorts = {(devRoot / "ttyUSB0").string()};
  link.reset();  // the ports are free for the next link
  link = std::make_unique<CSerialLink>(named);
  EXPECT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->LastScanResults().size(), 3u);  // ttyACM0, ttyUSB0 probed; ttyS0 not
  link.reset();
  link = std::make_unique<CSerialLink>(options);
  link->SetProbeAllPorts(true);
  EXPECT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->HeldPortCount(), 2u);
  ASSERT_TRUE(adapter.WaitForFrames(2));
}

// A port that turns out not to be a display is left with the line settings it had.
TEST_F(SerialLinkTest, APortThatDoesNotAnswerGetsItsSettingsBack) {
  RawPty pty;
  ASSERT_FALSE(pty.path.empty());
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.master, &cooked), 0);
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST;
  cooked.c_lflag |= ISIG | ICANON | ECHO | IEXTEN;
  cooked.c_cc[VMIN] = 1;
  cfsetispeed(&cooked, B9600);
  cfsetospeed(&cooked, B9600);
  ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &cooked), 0);
  ASSERT_EQ(tcgetattr(pty.master, &cooked), 0);

  auto link = MakeLink({pty.path});
  EXPECT_EQ(link->Scan(), 0);
  EXPECT_EQ(Statuses(*link), std::vector<PortScanStatus>{PortScanStatus::kSilent});
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master, &after), 0);
  EXPECT_EQ(std::memcmp(&cooked, &after, sizeof cooked), 0);
}

// Another program holds the port with TIOCEXCL (which root opens past): the port is busy,
// nothing is written to it, and the program's unread input stays where it was.
TEST_F(SerialLinkTest, APortHeldExclusivelyElsewhereIsLeftAlone) {
  RawPty pty;
  ASSERT_FALSE(pty.path.empty());
  const int other = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(other, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(other, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(other, TCSANOW, &raw), 0);
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  ASSERT_EQ(::write(pty.master, "unread", 6), 6);

  auto link = MakeLink({pty.path});
  EXPECT_EQ(link->Scan(), 0);
  EXPECT_EQ(Statuses(*link), std::vector<PortScanStatus>{PortScanStatus::kBusy});
  EXPECT_EQ(pty.Received(), "");
  char pending[16] = {};
  EXPECT_EQ(::read(other, pending, sizeof pending), 6);
  EXPECT_STREQ(pending, "unread");
  ::close(other);
}

// Run under ThreadSanitizer: rescans on one thread, broadcasts on another.
TEST_F(SerialLinkTest, RescansRaceBroadcastsSafely) {
  PtyDisplay first;
  PtyDisplay second;
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  std::atomic<bool> scanning{true};
  std::atomic<int> broadcasts{0};
  std::thread worker([&] {
    while (scanning) {
      link->Broadcast(kAnimationFrame);
      WriteFrame(link, 1, kAllOffFrame);
      ++broadcasts;
    }
  });
  int answered = 0;
  for (int i = 0; i < 8; ++i) answered += link->Scan();
  scanning = false;
  worker.join();
  EXPECT_EQ(answered, 8);
  EXPECT_GT(broadcasts.load(), 0);
  EXPECT_EQ(link->HeldPortCount(), 2u);
}

}  // namespace
}  // namespace quarnel
