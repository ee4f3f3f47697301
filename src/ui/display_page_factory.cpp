#include "ui/display_page_factory.h"

namespace quarnel {

QWidget* CreateDisplayPage(QWidget* parent, const DisplayPageContext& /*context*/) {
  // A blank page until the display configuration page exists.
  auto* page = new QWidget(parent);
  page->resize(719, 419);
  return page;
}

void SetDisplayPageUnit(QWidget* /*page*/, std::uint8_t /*unit*/) {}

}  // namespace quarnel
