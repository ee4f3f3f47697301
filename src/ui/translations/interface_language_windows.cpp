// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "ui/translations/interface_language.h"

namespace quarnel {

// The language Windows itself speaks to the user, not the formats chosen for dates and
// numbers: a Chinese Windows set to show numbers the English way still gets Chinese.
InterfaceLanguage LanguageForSystemLocale() {
  return LanguageForWindowsLanguageId(GetUserDefaultUILanguage());
}

}  // namespace quarnel
