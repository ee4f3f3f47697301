// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLocale>

#include "ui/translations/interface_language.h"

namespace quarnel {

InterfaceLanguage LanguageForSystemLocale() {
  // Only the first of the system locale's UI languages decides the choice.
  return LanguageForUiLanguages(QLocale::system().uiLanguages());
}

}  // namespace quarnel
