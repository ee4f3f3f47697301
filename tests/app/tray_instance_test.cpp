// SPDX-License-Identifier: GPL-3.0-or-later
// One tray application per user, with real processes: the program under test is the
// built quarnel; this test process plays the running instance where it must observe it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>

#include "command_line.h"
#include "single_instance.h"
#include "ui/shell/quarnel_dlg.h"
#include "ui/shell/window_render.h"

namespace quarnel::test {
namespace {

// One QApplication serves the whole test binary; it is created on the first call and never
// deleted. argc and argv are static because QApplication keeps references to them.
QApplication& EnsureApp() {
  static int argc = 1;
  static char name[] = "tray_instance_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs events until `done` holds or a generous bound passes (a failure, never a measure).
template <typename Condition>
bool WaitUntil(Condition done) {
  // A 10-second bound. Events are processed in 20 ms slices, so this process's socket server and
  // window can react to the child.
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class TrayInstanceTest : public ::testing::Test {
 protected:
  // Runs before each test body. XDG_CONFIG_HOME is set in this process as well, so an in-process
  // window writes under home_. The runtime folder is made 0700 because IsPrivateFolder rejects a
  // folder others may enter.
  TrayInstanceTest() {
    EnsureApp();
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    chmod(runtime_.path().toUtf8().constData(), 0700);
  }

  QProcess* StartQuarnel(const QStringList& extra = {},
                         const QList<std::pair<QString, QString>>& variables = {}) {
    // Ownership passes to processes_, which the destructor walks to kill any survivors.
    auto* process = new QProcess();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited activation variables are removed, so only what a test passes in variables reaches
    // the child.
    env.remove("XDG_ACTIVATION_TOKEN");
    env.remove("DESKTOP_STARTUP_ID");
    for (const auto& [name, value] : variables) env.insert(name, value);
    // The fixed variables are inserted after the test's, so they win on a clash. The offscreen
    // platform lets the child run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("XDG_CONFIG_HOME", home_.path());
    process->setProcessEnvironment(env);
    process->setProgram(QStringLiteral(QUARNEL_BIN_DIR "/quarnel"));
    // Every child gets a config folder inside home_, the same one QuietWindow gives the in-process
    // window.
    process->setArguments(QStringList{"--config-dir", home_.path() + "/quarnel"} + extra);
    process->start();
    processes_.emplace_back(process);
    return process;
  }

  std::filesystem::path RuntimeFolder() const { return runtime_.path().toStdString(); }

  // Kills and reaps children still running, such as the instance left by
  // AStartWhileTheRunningProgramEndsTakesItsPlace. The destructor body runs before the temporary
  // folders are destroyed, so children die before their folders are removed.
  ~TrayInstanceTest() override {
    for (auto& process : processes_) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

  QTemporaryDir runtime_;
  QTemporaryDir home_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// Builds the in-process window with the SDK, inventory and device watching off, sysfs pointed at a
// folder that does not exist, and no HID device, so no hardware is read. trayAvailable lets
// TrayIconShown be checked.
MainWindowOptions QuietWindow(const QString& home) {
  MainWindowOptions options;
  options.configDir = (home + "/quarnel").toStdString();
  options.skinFolder = QStringLiteral(QUARNEL_BIN_DIR "/Resources/");
  options.loadSdk = false;
  options.collectInventory = false;
  options.trayAvailable = true;
  options.watchDevices = false;
  options.monitor.sysfsRoot = (home + "/no-sysfs").toStdString();
  options.monitor.makeHid = MakeAbsentHidDevice;
  options.monitor.startDelay = std::chrono::milliseconds(0);
  return options;
}

TEST_F(TrayInstanceTest, ASecondStartBringsTheFirstForwardAndEnds) {
  // This process takes the lock first, so the child started below is the second start.
  SingleInstance first(RuntimeFolder());
  ASSERT_EQ(first.Acquire(), InstanceRole::kFirst);
  CCQuarnelDlg window(QuietWindow(home_.path()));
  // Listen's callback runs from the event loop, which is why the test waits with WaitUntil rather
  // than blocking.
  ASSERT_TRUE(first.Listen([&window] { window.Activate(); }));
  ASSERT_FALSE(window.isVisible());

  QProcess* second = StartQuarnel();
  // The second start exits 0 after handing over, without opening a window of its own.
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(WaitUntil([&] { return window.isVisible(); }));
  EXPECT_TRUE(window.TrayIconShown());
}

// The running program keeps its own ports and settings folder: a second start says so
// instead of dropping its options silently, and still brings the window forward.
TEST_F(TrayInstanceTest, ASecondStartSaysWhichOfItsOptionsWereNotApplied) {
  SingleInstance first(RuntimeFolder());
  ASSERT_EQ(first.Acquire(), InstanceRole::kFirst);
  CCQuarnelDlg window(QuietWindow(home_.path()));
  ASSERT_TRUE(first.Listen([&window] { window.Activate(); }));

  // The child is given an option that the running instance will not apply; the notice goes to the
  // child's stderr.
  QProcess* second = StartQuarnel({"--port", "/dev/ttyACM7"});
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitCode(), 0);
  const QString said = QString::fromLocal8Bit(second->readAllStandardError());
  EXPECT_TRUE(said.contains("already running")) << said.toStdString();
  EXPECT_TRUE(said.contains("--port /dev/ttyACM7")) << said.toStdString();
  EXPECT_TRUE(said.contains("--config-dir " + home_.path() + "/quarnel")) << said.toStdString();
  EXPECT_TRUE(WaitUntil([&] { return window.isVisible(); }));
}

TEST(UnappliedOptions, NamesEveryOptionOnlyAStartingProgramTakes) {
  // An empty command line leaves nothing unapplied, so the notice is empty.
  EXPECT_EQ(UnappliedOptionsNotice(ParseTrayCommandLine({})), "");
  const std::string notice = UnappliedOptionsNotice(
      ParseTrayCommandLine({"--port", "/dev/a", "--port", "/dev/b", "--config-dir", "/c"}));
  // Options appear in the order given, repeats included, separated by ", ".
  EXPECT_NE(notice.find("--port /dev/a, --port /dev/b, --config-dir /c"), std::string::npos)
      << notice;
  EXPECT_TRUE(notice.ends_with("\n"));
}

TEST_F(TrayInstanceTest, TheSecondStartHandsItsActivationTokensToTheFirst) {
  SingleInstance first(RuntimeFolder());
  ASSERT_EQ(first.Acquire(), InstanceRole::kFirst);
  std::vector<ActivationRequest> requests;
  ASSERT_TRUE(first.Listen([&](const ActivationRequest& r) { requests.push_back(r); }));

  const std::string startupId = "openbox-1234-host-quarnel-0_TIME50261";
  // Both variables reach the child because StartQuarnel inserts them after removing the inherited
  // ones.
  QProcess* second = StartQuarnel({}, {{"XDG_ACTIVATION_TOKEN", "kwin-9f1c3a"},
                                       {"DESKTOP_STARTUP_ID", QString::fromStdString(startupId)}});
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitCode(), 0);
  ASSERT_TRUE(WaitUntil([&] { return requests.size() == 1; }));
  EXPECT_EQ(requests[0], (ActivationRequest{"kwin-9f1c3a", startupId}));

  // A token that may not travel stays behind; the activation still comes.
  second = StartQuarnel({}, {{"XDG_ACTIVATION_TOKEN", QString(kMaxActivationToken + 1, 'a')}});
  ASSERT_TRUE(second->waitForFinished(10000));
  ASSERT_TRUE(WaitUntil([&] { return requests.size() == 2; }));
  EXPECT_EQ(requests[1], ActivationRequest{});
}

TEST(ActivationMessage, CarriesValidTokensAndRejectsEverythingElse) {
  const std::string longest(kMaxActivationToken, 'x');
  // An empty request formats as the bare activation line.
  EXPECT_EQ(FormatActivationMessage({}), kActivationMessage);
  const struct {
    ActivationRequest request;
    std::string message;
  } formatted[] = {
      {{"abc", ""}, "QUARNEL/1 ACTIVATE xdg-activation-token=abc\n"},
      {{"", "id_TIME1"}, "QUARNEL/1 ACTIVATE desktop-startup-id=id_TIME1\n"},
      {{"t=", longest},
       "QUARNEL/1 ACTIVATE xdg-activation-token=t= desktop-startup-id=" + longest + "\n"},
      // Tokens that may not travel are left out.
      {{"with space", "quote\"d"}, "QUARNEL/1 ACTIVATE\n"},
      {{longest + "x", "tab\there"}, "QUARNEL/1 ACTIVATE\n"},
      {{"caf\xc3\xa9", "back\\slash"}, "QUARNEL/1 ACTIVATE\n"},
  };
  // Every formatted message must fit kMaxInstanceMessage, even with the longest id plus a token.
  // It must also parse back to a request that formats to the same text.
  for (const auto& c : formatted) {
    const std::string message = FormatActivationMessage(c.request);
    EXPECT_EQ(message, c.message);
    EXPECT_LE(message.size(), kMaxInstanceMessage);
    const auto parsed = ParseActivationMessage(message);
    ASSERT_TRUE(parsed.has_value()) << message;
    EXPECT_EQ(FormatActivationMessage(*parsed), message);
  }
  // Each string must be refused as a whole, including a duplicated field and an over-long token
  // that formatting would have dropped.
  for (const std::string& bad : std::vector<std::string>{
           "QUARNEL/1 ACTIVATE",                          // unfinished
           "QUARNEL/1 ACTIVATEX\n",                       // another word
           "QUARNEL/1 ACTIVATE \n",                       // empty field
           "QUARNEL/1 ACTIVATE xdg-activation-token=\n",  // empty token
           "QUARNEL/1 ACTIVATE other=1\n",                // unknown field
           "QUARNEL/1 ACTIVATE xdg-activation-token=a xdg-activation-token=b\n",
           "QUARNEL/1 ACTIVATE desktop-startup-id=a  \n",  // doubled separator
           "QUARNEL/1 ACTIVATE xdg-activation-token=" + longest + "x\n", "QUARNEL/2 ACTIVATE\n",
           "QUARNEL/1 ACTIVATE\nQUARNEL/1 ACTIVATE\n",  // one message only
       }) {
    EXPECT_FALSE(ParseActivationMessage(bad).has_value()) << bad;
  }
}

TEST_F(TrayInstanceTest, ALockLeftByACrashIsTakenOver) {
  // No lock is held here, so the child becomes the running instance and creates the socket.
  QProcess* crashed = StartQuarnel();
  const std::filesystem::path socket = RuntimeFolder() / "quarnel.socket";
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }));
  // SIGKILL gives the child no chance to remove its socket, so the socket is left behind as after
  // a crash.
  kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
  ASSERT_TRUE(crashed->waitForFinished(10000));
  ASSERT_TRUE(std::filesystem::exists(socket));  // left behind

  SingleInstance next(RuntimeFolder());
  // The stale socket does not stop a new instance from becoming first, and a later second start
  // reaches it.
  ASSERT_EQ(next.Acquire(), InstanceRole::kFirst);
  int activations = 0;
  ASSERT_TRUE(next.Listen([&] { ++activations; }));
  QProcess* second = StartQuarnel();
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(WaitUntil([&] { return activations == 1; }));
}

// Started again just as the running program ends (quit, then start at once): the new start
// waits for the lock and runs, rather than bringing forward the window that is going and
// leaving nothing running.
TEST_F(TrayInstanceTest, AStartWhileTheRunningProgramEndsTakesItsPlace) {
  // This test process plays the program that is ending: it holds the lock and has stopped
  // listening.
  auto ending = std::make_unique<SingleInstance>(RuntimeFolder());
  // The lock is held but Listen is never called, like a program that has stopped listening while
  // it ends.
  ASSERT_EQ(ending->Acquire(), InstanceRole::kFirst);
  QProcess* next = StartQuarnel();
  // The child must still be running after 1.5 s, which means it is waiting for the lock rather
  // than giving up.
  EXPECT_FALSE(next->waitForFinished(1500)) << "it ended instead of waiting for the lock";
  // Destroying the instance releases the lock, and the waiting child then takes it.
  ending.reset();

  const std::filesystem::path socket = RuntimeFolder() / "quarnel.socket";
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }));
  SingleInstance other(RuntimeFolder());
  // Once the child's socket exists the child holds the lock: a new instance is second and can
  // activate it, and the child keeps running.
  EXPECT_EQ(other.Acquire(), InstanceRole::kSecond);
  EXPECT_TRUE(other.SendActivation());
  EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(TrayInstanceTest, TheRunningProgramKeepsTheLockAgainstASecondOne) {
  StartQuarnel();
  ASSERT_TRUE(
      WaitUntil([&] { return std::filesystem::exists(RuntimeFolder() / "quarnel.socket"); }));
  SingleInstance other(RuntimeFolder());
  EXPECT_EQ(other.Acquire(), InstanceRole::kSecond);
  EXPECT_TRUE(other.SendActivation());
}

TEST_F(TrayInstanceTest, GarbageOnTheSocketIsIgnored) {
  SingleInstance first(RuntimeFolder());
  ASSERT_EQ(first.Acquire(), InstanceRole::kFirst);
  int activations = 0;
  ASSERT_TRUE(first.Listen([&] { ++activations; }));

  // Only the last message is a complete, valid activation. The others are a wrong line, a wrong
  // version, 500 bytes without a newline, and a line that never ends.
  const QByteArray messages[] = {
      QByteArray("hello\n"),
      QByteArray("QUARNEL/2 ACTIVATE\n"),
      QByteArray(500, 'x'),
      QByteArray("QUARNEL/1 ACTIVATE"),  // never finished
      QByteArray("QUARNEL/1 ACTIVATE\n"),
  };
  for (const QByteArray& message : messages) {
    QLocalSocket client;
    // Each message uses a fresh connection, since the server closes each client.
    client.connectToServer(QString::fromStdString(first.SocketPath().string()));
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(message);
    client.waitForBytesWritten(5000);
    // The server drops every client: after a message, a garbage line, or too many bytes.
    WaitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; });
    client.abort();
  }
  // Exactly one activation means none of the garbage reached the callback.
  EXPECT_EQ(activations, 1);
}

TEST(TrayInstanceFolder, OnlyAPrivateFolderIsUsed) {
  QTemporaryDir base;
  const std::filesystem::path open = base.path().toStdString() + "/open";
  std::filesystem::create_directory(open);
  // 0755 lets others enter and 0700 does not; only the latter counts as private.
  chmod(open.c_str(), 0755);
  EXPECT_FALSE(IsPrivateFolder(open));
  chmod(open.c_str(), 0700);
  EXPECT_TRUE(IsPrivateFolder(open));

  // A runtime folder others may enter is passed over for a private one of our own.
  chmod(open.c_str(), 0755);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(open.string()));
  // XDG_CACHE_HOME points into base, so the fallback folder is created inside the temporary
  // folder.
  qputenv("XDG_CACHE_HOME", base.path().toUtf8() + "/cache");
  const auto folder = InstanceFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_NE(*folder, open);
  EXPECT_TRUE(IsPrivateFolder(*folder));
  qunsetenv("XDG_CACHE_HOME");
}

// Without a runtime folder, the lock lives in the user's own cache folder, where nobody else
// can make the folder first; never under a name in /tmp that anyone could take.
TEST(TrayInstanceFolder, WithoutARuntimeFolderTheUsersCacheHoldsIt) {
  QTemporaryDir base;
  const std::filesystem::path cache = base.path().toStdString() + "/cache";
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
  const auto folder = InstanceFolder();
  ASSERT_TRUE(folder.has_value());
  // The folder sits directly under the cache folder, with a quarnel- prefix, and is private.
  EXPECT_EQ(folder->parent_path(), cache);
  EXPECT_TRUE(folder->filename().string().starts_with("quarnel-"));
  EXPECT_TRUE(IsPrivateFolder(*folder));

  // What stands in its place and is not private to this user is refused, not used.
  std::filesystem::remove(*folder);
  // With a symlink standing where the folder was, InstanceFolder fails rather than following it.
  std::filesystem::create_symlink(base.path().toStdString(), *folder);
  EXPECT_FALSE(InstanceFolder().has_value());
  std::filesystem::remove(*folder);
  std::filesystem::create_directory(*folder);
  chmod(folder->c_str(), 0700);
  // Changing ownership to another user needs root, so the foreign-owner case runs only as root.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder->c_str(), 12345, 12345), 0);
    EXPECT_FALSE(InstanceFolder().has_value());
  }
  qunsetenv("XDG_CACHE_HOME");
}

TEST(TrayCommandLine, ReadsPortsConfigAndRender) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> ports;
    std::string configDir;
    std::string render;
    bool error;
  } cases[] = {
      {{}, {}, "", "", false},
      {{"--port", "/dev/pts/7", "--port", "/tmp/sim"}, {"/dev/pts/7", "/tmp/sim"}, "", "", false},
      {{"--config-dir", "/tmp/c", "--render", "/tmp/shots"}, {}, "/tmp/c", "/tmp/shots", false},
      {{"--port"}, {}, "", "", true},
      {{"--bogus"}, {}, "", "", true},
  };
  // Each case either expects an error, and then nothing else is compared, or expects the ports in
  // order, the config folder and the render folder. A --port with no value and an unknown option
  // are both errors.
  for (const auto& c : cases) {
    const TrayCommandLine line = ParseTrayCommandLine(c.args);
    EXPECT_EQ(!line.error.empty(), c.error);
    if (c.error) continue;
    EXPECT_EQ(line.ports, c.ports);
    EXPECT_EQ(line.configDir.string(), c.configDir);
    // renderFolder is optional, and an absent one compares as the empty string.
    EXPECT_EQ(line.renderFolder.value_or("").string(), c.render);
  }
}

TEST(TrayCommandLine, VersionIsAskedWhereverItStandsButNotPastAnError) {
  const struct {
    std::vector<std::string> args;
    bool version;
    bool error;
  } cases[] = {
      {{"--version"}, true, false},
      {{"--port", "/dev/pts/7", "--version"}, true, false},
      {{"--version", "--render", "/tmp/shots"}, true, false},
      {{"--port", "/dev/pts/7"}, false, false},
      {{"--bogus", "--version"}, false, true},
  };
  // --version counts before or after other options, but not after an unknown option. The argument
  // count in the failure message identifies the case.
  for (const auto& c : cases) {
    const TrayCommandLine line = ParseTrayCommandLine(c.args);
    EXPECT_EQ(line.version, c.version) << c.args.size();
    EXPECT_EQ(!line.error.empty(), c.error) << c.args.size();
  }
}

TEST_F(TrayInstanceTest, RenderWritesItsPicturesWithoutTheInstanceLock) {
  // A running instance is neither asked nor disturbed.
  SingleInstance running(RuntimeFolder());
  ASSERT_EQ(running.Acquire(), InstanceRole::kFirst);
  int activations = 0;
  ASSERT_TRUE(running.Listen([&] { ++activations; }));

  const QString shots = home_.path() + "/shots";
  // --render runs without the lock: the child must finish on its own while this process still
  // holds it.
  QProcess* render = StartQuarnel({"--render", shots});
  // 60-second bound for drawing the pictures.
  ASSERT_TRUE(render->waitForFinished(60000));
  EXPECT_EQ(render->exitCode(), 0) << render->readAllStandardError().toStdString();
  for (const char* name : {"main-monitor.png", "main-info.png", "main-display.png"}) {
    SCOPED_TRACE(name);
    const QImage image(shots + "/" + name);
    // Each main picture is 1049 by 600. Its top corners, at columns 0 and 1048, are transparent,
    // and its centre, pixel (524, 300), is opaque.
    ASSERT_EQ(image.size(), QSize(1049, 600));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1048, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(524, 300)), 255);
  }
  // The monitor and information pictures differ where the pages sit.
  EXPECT_NE(QImage(shots + "/main-monitor.png"), QImage(shots + "/main-info.png"));
  // The popups come too, and the usage text names every picture written.
  const QStringList written = QDir(shots).entryList({"*.png"}, QDir::Files);
  // Five pictures: the three main ones plus the popups. Each name must appear in kTrayUsage.
  EXPECT_EQ(written.size(), 5) << written.join(' ').toStdString();
  for (const QString& name : written) {
    EXPECT_NE(std::string(kTrayUsage).find(name.toStdString()), std::string::npos)
        << name.toStdString();
  }
  // One event pass ensures a connection from the child would have reached the callback before
  // activations is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(activations, 0);
  // No settings file or autostart entry appeared for a first start.
  EXPECT_FALSE(QFile::exists(home_.path() + "/quarnel/Setting.ini"));
  EXPECT_FALSE(QFile::exists(home_.path() + "/autostart/Quarnel.desktop"));
}

}  // namespace
}  // namespace quarnel::test
