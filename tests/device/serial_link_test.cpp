#include "device/serial_link.h"
#include "device/serial_port_enumeration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "pty_display.h"
#include "sysfs_fixture.h"

namespace quarnel {
namespace {

using test::PtyDisplay;

// A link that sees only the given ports: the fixture's tty class is empty, so the test
// never touches the machine's own serial ports.
class SerialLinkTest : public testing::Test {
 protected:
  std::unique_ptr<CSerialLink> MakeLink(std::vector<std::string> ports) {
    SerialLinkOptions options;
    options.sysfsRoot = sysfs_.root();
    options.extraPorts = std::move(ports);
    // The stand-in displays answer from a thread; give a busy CI machine time to run it.
    options.probeWait = std::chrono::milliseconds(300);
    return std::make_unique<CSerialLink>(std::move(options));
  }

  static std::vector<PortScanStatus> Statuses(const CSerialLink& link) {
    std::vector<PortScanStatus> statuses;
    for (const PortScanResult& result : link.LastScanResults()) statuses.push_back(result.status);
    return statuses;
  }

  test::SysfsFixture sysfs_;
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
  EXPECT_EQ(link->Broadcast(kAllOffFrame), 0u);
}

TEST_F(SerialLinkTest, BroadcastReachesEveryHeldPort) {
  PtyDisplay first;
  PtyDisplay second;
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->HeldPortCount(), 2u);
  const DisplayFrame clock = *BuildSlotFrame(1, SlotValues{3600}, 0, 1);
  EXPECT_EQ(link->Broadcast(clock), 2u);
  EXPECT_EQ(link->Broadcast(kAnimationFrame), 2u);
  EXPECT_TRUE(link->WriteFrame(1, kAllOffFrame));
  EXPECT_FALSE(link->WriteFrame(2, kAllOffFrame));  // an empty slot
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

  EXPECT_EQ(link->Broadcast(kAnimationFrame), 2u);
  ASSERT_TRUE(late.WaitForFrames(4));
  ASSERT_TRUE(held.WaitForFrames(2));
  EXPECT_EQ(held.Frames(), (std::vector<DisplayFrame>{kProbeFrame, kAnimationFrame}));
  EXPECT_EQ(late.Frames(),
            (std::vector<DisplayFrame>{kProbeFrame, kProbeFrame, kProbeFrame, kAnimationFrame}));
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
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);

  // A port that stops answering is dropped, and closed: another program can now lock it.
  first.SetAnswer(test::kNoAnswer);
  EXPECT_EQ(link->Scan(), 1);
  ASSERT_EQ(link->HeldPorts().size(), 1u);
  EXPECT_EQ(link->HeldPorts()[0].path, second.path());
  {
    const int other = ::open(first.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
  }

  // It answers again, and the names come in another order: slots follow the new order.
  first.SetAnswer(test::kDisplayAnswer);
  link->SetExtraPorts({second.path(), first.path()});
  EXPECT_EQ(link->Scan(), 1);
  const auto held = link->HeldPorts();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].path, second.path());
  EXPECT_EQ(held[1].path, first.path());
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
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  first.Vanish();
  EXPECT_FALSE(link->WriteFrame(0, kAllOffFrame));
  EXPECT_EQ(link->HeldPortCount(), 1u);
  second.Vanish();
  EXPECT_EQ(link->Broadcast(kAllOffFrame), 0u);
  EXPECT_TRUE(link->HeldPorts().empty());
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

TEST_F(SerialLinkTest, ClosesThePortsOfOneUsbDevice) {
  PtyDisplay first;
  PtyDisplay second;
  // The two displays hang off USB devices 1-1 and 1-10: a name prefix must not match.
  sysfs_.AddTty(TtyNameOfPort(first.path()), "usb1/1-1/1-1:1.0");
  sysfs_.AddTty(TtyNameOfPort(second.path()), "usb1/1-10/1-10:1.0");
  auto link = MakeLink({first.path(), second.path()});
  ASSERT_EQ(link->Scan(), 1);
  EXPECT_EQ(link->ClosePortsOfDevice(sysfs_.root() / "devices/usb1/1-1"), 1u);
  ASSERT_EQ(link->HeldPorts().size(), 1u);
  EXPECT_EQ(link->HeldPorts()[0].path, second.path());
  EXPECT_EQ(link->ClosePortsOfDevice(sysfs_.root() / "devices/usb1/1-9"), 1u);
  EXPECT_EQ(link->ClosePortsOfDevice(sysfs_.root() / "devices/usb1/1-10"), 0u);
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
      link->WriteFrame(1, kAllOffFrame);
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
