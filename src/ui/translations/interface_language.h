// SPDX-License-Identifier: GPL-3.0-or-later
// The interface's language. The Chinese texts are the source texts, written in the code and
// the pictures; English comes from Qt's translation of them, embedded in the program, and
// from a second set of captioned pictures beside the Chinese ones.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QCoreApplication;

namespace quarnel {

enum class InterfaceLanguage { kChinese, kEnglish };

// The user's languages in order of preference, as QLocale::uiLanguages() gives them
// ("zh-CN", "en-US", "C"): Chinese when the first one is Chinese, English otherwise.
InterfaceLanguage LanguageForUiLanguages(const QStringList& uiLanguages);

// A Windows language identifier (GetUserDefaultUILanguage's LANGID): Chinese for any
// Chinese one, English otherwise.
InterfaceLanguage LanguageForWindowsLanguageId(std::uint16_t languageId);

// The user's interface language: on Linux LanguageForUiLanguages of the user's locale
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); on Windows LanguageForWindowsLanguageId of the
// user's display language.
InterfaceLanguage LanguageForSystemLocale();

// Installs the embedded English translation into `app` when `language` is English and
// makes the skin look for captioned pictures in their English folder. Chinese needs
// nothing: it is what the code and the pictures say. False when the translation is absent.
bool UseInterfaceLanguage(QCoreApplication& app, InterfaceLanguage language);

// The language last given to UseInterfaceLanguage; Chinese before any.
InterfaceLanguage CurrentInterfaceLanguage();

// ":/quarnel/translations/quarnel_en.qm"
QString EnglishTranslationPath();

}  // namespace quarnel
