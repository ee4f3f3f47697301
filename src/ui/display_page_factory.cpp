#include "ui/display_page_factory.h"

#include <QPointer>

#include "ui/hd_mon_dlg.h"
#include "ui/tft_dlg.h"

namespace quarnel {

QWidget* CreateDisplayPage(QWidget* parent, const DisplayPageContext& context) {
  // The monitor page goes first when the window is destroyed; a guarded pointer keeps a
  // late push from reaching it.
  QPointer<CHDMonDlg> monitorPage = context.monitorPage;
  auto* page = new CTftDlg(parent, [monitorPage](std::uint8_t unit, TftConfig config) {
    if (monitorPage != nullptr) {
      monitorPage->ApplyDisplaySettings(unit, config);
    }
  });
  page->ApplySettings(context.skinFolder, context.settingsPath, context.temperatureUnit,
                      context.tftConfig);
  return page;
}

void SetDisplayPageUnit(QWidget* page, std::uint8_t unit) {
  if (auto* tft = dynamic_cast<CTftDlg*>(page)) {
    tft->SetTemperatureUnit(unit);
  }
}

}  // namespace quarnel
