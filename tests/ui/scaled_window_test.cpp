// SPDX-License-Identifier: GPL-3.0-or-later
// The main window shrunk as a whole for a small screen: embedded in its host, reached by
// the mouse and the keyboard through it.
#include <QGraphicsProxyWidget>
#include <QTest>

#include "tray_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/shell/scaled_window.h"
#include "ui/shell/window_fit.h"

namespace quarnel::test {
namespace {

using Page = CCQuarnelDlg::Page;
using ButtonId = CCQuarnelDlg::ButtonId;

constexpr double kScale = 0.9;

class ScaledWindowTest : public TrayWindowTest {
 protected:
  std::unique_ptr<CCQuarnelDlg> MakeScaledWindow() {
    MainWindowOptions options = Options();
    options.scale = kScale;
    return std::make_unique<CCQuarnelDlg>(options);
  }

  // Where a point of the window is in its host.
  static QPoint InHost(QPoint point) { return (QPointF(point) * kScale).toPoint(); }

  static QPoint Centre(const CButtonEx* button) { return button->geometry().center(); }
};

TEST_F(ScaledWindowTest, TheHostIsTheShrunkWindowAndClicksReachItsButtons) {
  auto window = MakeScaledWindow();
  ScaledWindowHost* host = window->host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(&window->frame(), host);
  EXPECT_EQ(host->proxy()->widget(), window.get());
  EXPECT_EQ(window->size(), QSize(1049, 600));
  EXPECT_EQ(host->size(), QSize(945, 540));
  EXPECT_EQ(host->mask().boundingRect(), QRect(0, 0, 945, 540));
  // Started with a tray: the host is what hides.
  EXPECT_FALSE(host->isVisible());
  EXPECT_TRUE(window->TrayIconShown());

  window->Activate();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  EXPECT_TRUE(host->isVisible());
  for (const auto& [click, page] : {std::pair{ButtonId::kInfoPage, Page::kInformation},
                                    std::pair{ButtonId::kDisplayPage, Page::kDisplay}}) {
    SCOPED_TRACE(static_cast<int>(click));
    QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, InHost(Centre(window->button(click))));
    EXPECT_EQ(window->CurrentPage(), page);
  }

  // The popup hangs below the shrunk settings button, on the screen.
  const CButtonEx* settings = window->button(ButtonId::kSettings);
  const QPoint lowerLeft = settings->geometry().bottomLeft() + QPoint(0, 1);
  EXPECT_EQ(window->SettingsPopupRect().topLeft(), host->mapToGlobal(InHost(lowerLeft)));

  // The hide button puts the host away, and the tray brings it back.
  QTest::mouseClick(host->viewport(), Qt::LeftButton, {},
                    InHost(Centre(window->button(ButtonId::kHide))));
  EXPECT_FALSE(host->isVisible());
  window->OnTrayActivated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(window->CurrentPage(), Page::kDisplay);
}

// The host holds the application's focus; the window inside knows which button has it.
TEST_F(ScaledWindowTest, TabAndSpaceWorkThroughTheHost) {
  auto window = MakeScaledWindow();
  window->Activate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window->host()));
  // Activated, the focus rests on the window itself: Enter and Space press nothing, and
  // the first Tab reaches the first button, shown.
  EXPECT_EQ(window->focusWidget(), window.get());
  QTest::keyClick(window->host(), Qt::Key_Return);
  QTest::keyClick(window->host(), Qt::Key_Space);
  EXPECT_EQ(window->CurrentPage(), Page::kMonitor);
  EXPECT_TRUE(window->host()->isVisible());
  QTest::keyClick(window->host(), Qt::Key_Tab);
  auto* first = dynamic_cast<CButtonEx*>(window->focusWidget());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->KeyboardFocused());

  window->button(ButtonId::kMonitorPage)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->host(), Qt::Key_Tab);
  EXPECT_TRUE(window->button(ButtonId::kInfoPage)->hasFocus());
  QTest::keyClick(window->host(), Qt::Key_Space);
  EXPECT_EQ(window->CurrentPage(), Page::kInformation);
}

}  // namespace
}  // namespace quarnel::test
