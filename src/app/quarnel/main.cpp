// quarnel: the tray application. One instance per user; a second start brings the first
// one forward and ends. --render writes pictures of the window and takes no part in that.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backgrounds.h"
#include "command_line.h"
#include "single_instance.h"
#include "ui/quarnel_dlg.h"
#include "ui/window_render.h"

int main(int argc, char** argv) {
  using namespace quarnel;
  const TrayCommandLine line = ParseTrayCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "quarnel: %s\n%s", line.error.c_str(), kTrayUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(kTrayUsage, stdout);
    return 0;
  }

  if (line.renderFolder) {
    // Pictures need no display server, and must not depend on the one that happens to run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunRender(*line.renderFolder, line.configDir);
  }

  const std::optional<std::filesystem::path> folder = InstanceFolder();
  if (!folder) {
    std::fputs("quarnel: no private runtime folder for the instance lock\n", stderr);
    return 1;
  }
  SingleInstance instance(*folder);
  switch (instance.Acquire()) {
    case InstanceRole::kSecond:
      instance.SendActivation();
      return 0;
    case InstanceRole::kFailed:
      std::fprintf(stderr, "quarnel: cannot lock %s\n", instance.LockPath().c_str());
      return 1;
    case InstanceRole::kFirst:
      break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quarnel"));
  QApplication::setDesktopFileName(QStringLiteral("quarnel"));
  QApplication::setWindowIcon(QIcon(ProgramIconPath(false)));
  // The window hides to the tray; only its close button (or the tray's Quit) ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  MainWindowOptions options;
  options.configDir = line.configDir;
  options.monitor.extraPorts = line.ports;
  CCQuarnelDlg window(options);
  instance.Listen([&window] { window.Activate(); });
  return QApplication::exec();
}
