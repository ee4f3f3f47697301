// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/window_render.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <system_error>
#include <utility>

#include "ui/pages/setting_dlg.h"
#include "ui/pages/version_dlg.h"

namespace quarnel {
namespace {

// Refuses every open and write, so a render run never reaches a HID display.
class AbsentHidDevice final : public HidDevice {
 public:
  bool Open(std::uint16_t, std::uint16_t) override { return false; }
  bool Write(std::span<const std::uint8_t>) override { return false; }
  void Close() override {}
};

}  // namespace

// Handed to the monitor as its HID factory in RenderOptions.
std::unique_ptr<HidDevice> MakeAbsentHidDevice() { return std::make_unique<AbsentHidDevice>(); }

QImage RenderWindow(CCQuarnelDlg& window) {
  // grab() ignores the mask, so the shape is applied here.
  const QPixmap grabbed = window.grab(QRect(0, 0, CCQuarnelDlg::kWidth, CCQuarnelDlg::kHeight));
  QImage image(CCQuarnelDlg::kWidth, CCQuarnelDlg::kHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setClipRegion(window.shape());
  painter.drawPixmap(0, 0, grabbed);
  painter.end();
  return image;
}

std::vector<QString> RenderFileNames() {
  return {QStringLiteral("main-monitor.png"), QStringLiteral("main-info.png"),
          QStringLiteral("main-display.png")};
}

bool RenderWindowPages(CCQuarnelDlg& window, const std::filesystem::path& folder) {
  std::error_code error;
  // A failure here is only recorded in `error`; an unusable folder then shows up as each save
  // failing and being reported.
  std::filesystem::create_directories(folder, error);
  // Paired with RenderFileNames by index, so both lists keep the same order and length.
  const CCQuarnelDlg::Page pages[] = {
      CCQuarnelDlg::Page::kMonitor, CCQuarnelDlg::Page::kInformation, CCQuarnelDlg::Page::kDisplay};
  const std::vector<QString> names = RenderFileNames();
  const QDir dir(QString::fromStdString(folder.string()));
  bool allWritten = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    window.ShowPage(pages[i]);
    const QString path = dir.filePath(names[i]);
    // A failed save is reported and the loop goes on, so the other pages are still tried.
    if (!RenderWindow(window).save(path, "PNG")) {
      std::fprintf(stderr, "quarnel: cannot write %s\n", qPrintable(path));
      allWritten = false;
    }
  }
  // Leaves the window on the monitor page, whichever page was drawn last.
  window.ShowPage(CCQuarnelDlg::Page::kMonitor);
  return allWritten;
}

namespace {

// grab() ignores a top-level window's mask, so the shape is applied here.
QImage RenderShaped(QWidget& widget) {
  const QPixmap grabbed = widget.grab();
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // With no mask the clip is left off and the whole grab is kept.
  if (!widget.mask().isEmpty()) {
    painter.setClipRegion(widget.mask());
  }
  painter.drawPixmap(0, 0, grabbed);
  painter.end();
  return image;
}

}  // namespace

bool RenderPopups(CCQuarnelDlg& window, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const QDir dir(QString::fromStdString(folder.string()));
  // The popup sits at the window's own settings popup rectangle and shows the window's skin
  // folder, temperature unit and autostart setting.
  CSettingDlg popup(&window, window.SettingsPopupRect(), {});
  popup.SetValues(window.skinFolder(), window.settings().temperatureUnit,
                  window.settings().autoStart);
  // Parented to the popup and placed where the popup says its version window goes.
  CVersionDlg version(&popup, window.skinFolder(), popup.VersionTarget());
  bool allWritten = true;
  for (const auto& [widget, name] : {std::pair<QWidget*, QString>{&popup, "settings-popup.png"},
                                     std::pair<QWidget*, QString>{&version, "version.png"}}) {
    const QString path = dir.filePath(name);
    // Each popup is drawn through its own mask, as the pages are through their shape.
    if (!RenderShaped(*widget).save(path, "PNG")) {
      std::fprintf(stderr, "quarnel: cannot write %s\n", qPrintable(path));
      allWritten = false;
    }
  }
  return allWritten;
}

MainWindowOptions RenderOptions(const std::filesystem::path& configDir) {
  MainWindowOptions options;
  options.configDir = configDir;
  // Non-interactive, with device watching and the tray off.
  options.interactive = false;
  options.watchDevices = false;
  options.trayAvailable = false;
  options.monitor.startDelay = std::chrono::milliseconds(0);
  // No serial port is listed (a folder that does not exist) and the HID display is never
  // found, so a running instance and the devices are left alone.
  options.monitor.sysfsRoot = "/nonexistent-quarnel-render";
  options.monitor.makeHid = MakeAbsentHidDevice;
  return options;
}

int RunRender(const std::filesystem::path& folder, const std::filesystem::path& configDir) {
  CCQuarnelDlg window(RenderOptions(configDir));
  // One cycle run here fills the monitor page with readings before any picture is taken.
  window.monitorPage()->engine().RunCycle();
  // The cycle's control updates are queued to this thread; let them land.
  QCoreApplication::processEvents();
  // Also delivers events posted while processEvents ran.
  QCoreApplication::sendPostedEvents();
  // Never shown, so the page still holds the values for its controls.
  window.monitorPage()->ApplyPendingValues();
  const bool pagesWritten = RenderWindowPages(window, folder);
  const bool popupsWritten = RenderPopups(window, folder);
  // Both steps always run; the status is 0 only when all five pictures were written, else 1.
  return pagesWritten && popupsWritten ? 0 : 1;
}

}  // namespace quarnel
