// SPDX-License-Identifier: GPL-3.0-or-later
// The interface's language follows the user's locale: Chinese (the source texts) under a
// zh_* locale, English from the embedded translation under any other. The same tests run
// once under LANG=zh_CN.UTF-8 and once under LANG=en_US.UTF-8 (QUARNEL_TEST_LANG).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <ios>

#include "tray_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/skin.h"
#include "ui/controls/static_ex.h"
#include "ui/pages/hd_info_dlg.h"
#include "ui/pages/setting_dlg.h"
#include "ui/translations/interface_language.h"

namespace quarnel {
namespace {

// The locale the process starts under, set before main() and so before Qt reads it.
const bool kLocaleSet = [] {
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  return setenv("LANG", QUARNEL_TEST_LANG, 1) == 0;
}();

struct LocaleCase {
  QStringList uiLanguages;
  InterfaceLanguage expected;
};

TEST(InterfaceLanguageTest, ChineseLocalesKeepChineseAndEveryOtherGetsEnglish) {
  const LocaleCase cases[] = {
      {{QStringLiteral("zh-CN"), QStringLiteral("zh")}, InterfaceLanguage::kChinese},
      {{QStringLiteral("zh-Hant-TW")}, InterfaceLanguage::kChinese},
      {{QStringLiteral("zh_TW")}, InterfaceLanguage::kChinese},
      {{QStringLiteral("ZH")}, InterfaceLanguage::kChinese},
      {{QStringLiteral("en-US"), QStringLiteral("zh-CN")}, InterfaceLanguage::kEnglish},
      {{QStringLiteral("de-DE")}, InterfaceLanguage::kEnglish},
      {{QStringLiteral("zha")}, InterfaceLanguage::kEnglish},  // Zhuang, not Chinese
      {{QStringLiteral("C")}, InterfaceLanguage::kEnglish},
      {{}, InterfaceLanguage::kEnglish},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(LanguageForUiLanguages(c.uiLanguages), c.expected)
        << c.uiLanguages.join(',').toStdString();
  }
}

// Windows gives the user's display language as a LANGID: primary language in the low ten
// bits, region above them.
TEST(InterfaceLanguageTest, EveryChineseWindowsLanguageKeepsChinese) {
  const struct {
    std::uint16_t languageId;
    InterfaceLanguage expected;
  } cases[] = {
      {0x0804, InterfaceLanguage::kChinese},  // zh-CN
      {0x0404, InterfaceLanguage::kChinese},  // zh-TW
      {0x0C04, InterfaceLanguage::kChinese},  // zh-HK
      {0x1004, InterfaceLanguage::kChinese},  // zh-SG
      {0x7C04, InterfaceLanguage::kChinese},  // zh-Hant
      {0x0409, InterfaceLanguage::kEnglish},  // en-US
      {0x0407, InterfaceLanguage::kEnglish},  // de-DE
      {0x0411, InterfaceLanguage::kEnglish},  // ja-JP: another East Asian language
      {0x0444, InterfaceLanguage::kEnglish},  // tt-RU: 0x44 holds 0x04 in its bits
      {0x0000, InterfaceLanguage::kEnglish},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageForWindowsLanguageId(c.languageId), c.expected) << std::hex << c.languageId;
  }
}

class LocaleWindowTest : public test::TrayWindowTest {
 protected:
  ~LocaleWindowTest() override {
    UseInterfaceLanguage(test::EnsureTrayApp(), InterfaceLanguage::kChinese);
  }
};

TEST_F(LocaleWindowTest, TheUsersLocaleChoosesTextsAndPictures) {
  ASSERT_TRUE(kLocaleSet);
  const bool english = QUARNEL_EXPECT_ENGLISH;
  const InterfaceLanguage language = LanguageForSystemLocale();
  ASSERT_EQ(language, english ? InterfaceLanguage::kEnglish : InterfaceLanguage::kChinese);
  ASSERT_TRUE(UseInterfaceLanguage(test::EnsureTrayApp(), language));
  EXPECT_EQ(CurrentInterfaceLanguage(), language);
  const auto window = MakeWindow();

  // The information page's captions, drawn by the program.
  const QStringList captions = english
                                   ? QStringList{"Processor", "Mainboard", "Memory",  "Disk",
                                                 "Graphics",  "Sound",     "Network", "System"}
                                   : QStringList{"CPU型号",  "主板型号", "内存型号", "硬盘型号",
                                                 "显卡型号", "声卡型号", "网卡型号", "系统版本"};
  for (int row = 0; row < CHDInfoDlg::kRowCount; ++row) {
    EXPECT_EQ(window->infoPage()->caption(row)->Text(), captions[row]) << row;
  }

  // The tray menu for hosts that only open menus.
  ASSERT_NE(window->trayIcon(), nullptr);
  ASSERT_NE(window->trayIcon()->contextMenu(), nullptr);
  QStringList menu;
  for (const QAction* action : window->trayIcon()->contextMenu()->actions()) {
    menu << action->text();
  }
  const QStringList expectedMenu =
      english ? QStringList{"Show", "Quit"} : QStringList{"显示", "退出"};
  EXPECT_EQ(menu, expectedMenu);
  // Where the values go, beside reconnect and in the tray's tooltip.
  const QString connection = english ? QStringLiteral("no display") : QStringLiteral("未连接屏幕");
  EXPECT_EQ(window->ConnectionText(), connection);
  EXPECT_EQ(window->trayIcon()->toolTip(), QStringLiteral("TORVEN KAI\n") + connection);

  // The settings popup's buttons say in full what their short captions mean.
  const CSettingDlg popup(window.get(), window->SettingsPopupRect(), {});
  EXPECT_EQ(popup.button(CSettingDlg::kStart)->toolTip(),
            english ? QStringLiteral("Start at login") : QStringLiteral("开机自启"));

  // Pictures with captions come from the English set; pictures without exist once.
  const QString skin = QStringLiteral(QUARNEL_BIN_DIR "/Resources/");
  const QString captionedFolder = english ? skin + QStringLiteral("en/") : skin;
  EXPECT_EQ(LoadSkinImage(skin + QStringLiteral("HD_Mon.png")),
            QImage(captionedFolder + QStringLiteral("HD_Mon.png")));
  EXPECT_EQ(LoadSkinImage(skin + QStringLiteral("Open.png")),
            QImage(skin + QStringLiteral("Open.png")));
  const QString monitorBackground = english ? QStringLiteral(":/quarnel/backgrounds/en/334.png")
                                            : QStringLiteral(":/quarnel/backgrounds/334.png");
  EXPECT_EQ(window->monitorPage()->background(), QImage(monitorBackground));
  EXPECT_EQ(window->background(), QImage(QStringLiteral(":/quarnel/backgrounds/333.png")));
}

}  // namespace
}  // namespace quarnel
