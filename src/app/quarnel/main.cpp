// SPDX-License-Identifier: GPL-3.0-or-later
// quarnel: the tray application. One instance per user; a second start brings the first
// one forward and ends. --render writes pictures of the window and takes no part in that.
#include <QApplication>
#include <QIcon>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backgrounds.h"
#include "command_line.h"
#include "program_signals.h"
#include "program_version.h"
#include "single_instance.h"
#include "software_drawing.h"
#include "ui/shell/quarnel_dlg.h"
#include "ui/shell/wait_notifier.h"
#include "ui/shell/window_render.h"
#include "ui/translations/interface_language.h"
#include "window_activation.h"

int main(int argc, char** argv) {
  using namespace quarnel;
  const TrayCommandLine line =
      ParseTrayCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "quarnel: %s\n%s", line.error.c_str(), kTrayUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(kTrayUsage, stdout);
    return 0;
  }
  if (line.version) return PrintProgramVersion("quarnel");

  if (line.renderFolder) {
    // Pictures need no display server, and must not depend on the one that happens to run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseInterfaceLanguage(app, LanguageForSystemLocale());
    return RunRender(*line.renderFolder, line.configDir);
  }

  const std::optional<std::filesystem::path> folder = InstanceFolder();
  if (!folder) {
    std::fputs("quarnel: no private runtime folder for the instance lock\n", stderr);
    return 1;
  }
  SingleInstance instance(*folder);
  InstanceRole role = instance.Acquire();
  if (role == InstanceRole::kSecond) {
    // Started again just as the running program ends (quit, then start at once), this start
    // takes its place rather than bringing forward a window that is going.
    const std::optional<InstanceRole> settled =
        instance.ActivateOrTakeOver(ActivationRequestFromEnvironment());
    if (!settled) {
      std::fputs("quarnel: another Quarnel holds the instance lock but does not answer\n", stderr);
      return 1;
    }
    role = *settled;
  }
  switch (role) {
    case InstanceRole::kSecond:
      // Dropped silently, a --port would look used while the running program never probes it.
      std::fputs(UnappliedOptionsNotice(line).c_str(), stderr);
      return 0;
    case InstanceRole::kFailed:
      std::fprintf(stderr, "quarnel: cannot lock %s\n", instance.LockPath().string().c_str());
      return 1;
    case InstanceRole::kFirst: break;
  }

  // A session ending (SIGTERM) or Ctrl+C ends the program the way its close button does, so
  // the worker is joined and the devices are closed. Blocked before any thread starts, so
  // every thread inherits the mask and only the descriptor sees the signals.
  // Without the descriptor the signals keep their default action: ending abruptly is better
  // than a window that a session ending cannot stop.
  BlockProgramSignals();
  const WaitHandle signalFd = OpenSignalDescriptor();
  if (signalFd == kNoWaitHandle) {
    std::fprintf(stderr, "quarnel: cannot receive signals: signalfd: %s\n", std::strerror(errno));
    UnblockProgramSignals();
  }

  PaintWithoutEgl();
  QApplication app(argc, argv);
  // Chinese under a zh_* locale, English under any other.
  if (!UseInterfaceLanguage(app, LanguageForSystemLocale())) {
    std::fputs("quarnel: the English translation is missing; the interface stays Chinese\n",
               stderr);
  }
  QApplication::setApplicationName(QStringLiteral("quarnel"));
  QApplication::setDesktopFileName(QStringLiteral("quarnel"));
  QApplication::setWindowIcon(QIcon(ProgramIconPath(false)));
  // The window hides to the tray; only its close button (or the tray's Quit) ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  MainWindowOptions options;
  options.configDir = line.configDir;
  options.monitor.extraPorts = line.ports;
  // A screen smaller than the window (a 1024 x 600 panel) gets it shrunk as a whole.
  options.scale = CCQuarnelDlg::FitScale(QGuiApplication::primaryScreen());
  // An ending program stops answering first (before the window darkens the display), so a
  // start in the meantime waits for the lock instead of activating a window that is going.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&instance] { instance.StopListening(); });
  CCQuarnelDlg window(options);
  // Signals that came meanwhile are pending on the descriptor and handled now. SIGHUP reloads
  // as it does quarneld (a reload sent to every program of the user must not end this one).
  if (signalFd != kNoWaitHandle) {
    WatchWaitHandle(signalFd, &app, [signalFd, &window] {
      const PendingSignals pending = DrainSignals(signalFd);
      if (pending.end) {
        QApplication::quit();
      } else if (pending.hangUp) {
        window.Reload();
      }
    });
  }
  instance.Listen([&window](const ActivationRequest& request) {
    PrepareActivation(window.frame(), request);
    window.Activate();
  });
  const int status = QApplication::exec();
  instance.StopListening();
  // The display is dark (the window's end stopped the session): a console or session
  // ending that waits for it may let the program go.
  EndHandled();
  if (signalFd != kNoWaitHandle) CloseSignalDescriptor(signalFd);
  return status;
}
