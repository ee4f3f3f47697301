// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translations/interface_language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

#include "ui/controls/skin.h"

namespace quarnel {
namespace {

InterfaceLanguage current = InterfaceLanguage::kChinese;
QPointer<QTranslator> installedTranslator;

}  // namespace

InterfaceLanguage LanguageForUiLanguages(const QStringList& uiLanguages) {
  if (uiLanguages.isEmpty()) return InterfaceLanguage::kEnglish;
  // "zh", "zh-CN", "zh-Hant-TW", "zh_TW": every Chinese locale keeps the source texts.
  const QString& first = uiLanguages.front();
  const bool chinese = first.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0 ||
                       first.startsWith(QLatin1String("zh-"), Qt::CaseInsensitive) ||
                       first.startsWith(QLatin1String("zh_"), Qt::CaseInsensitive);
  return chinese ? InterfaceLanguage::kChinese : InterfaceLanguage::kEnglish;
}

InterfaceLanguage LanguageForWindowsLanguageId(std::uint16_t languageId) {
  // The primary language is the low ten bits; Chinese (LANG_CHINESE, 0x04) covers every
  // script and region, as the locale names above do.
  constexpr std::uint16_t kPrimaryMask = 0x3ff;
  constexpr std::uint16_t kChinese = 0x04;
  return (languageId & kPrimaryMask) == kChinese ? InterfaceLanguage::kChinese
                                                 : InterfaceLanguage::kEnglish;
}

QString EnglishTranslationPath() { return QStringLiteral(":/quarnel/translations/quarnel_en.qm"); }

bool UseInterfaceLanguage(QCoreApplication& app, InterfaceLanguage language) {
  // A second call replaces the first one's choice (tests switch back and forth).
  if (installedTranslator != nullptr) {
    QCoreApplication::removeTranslator(installedTranslator);
    delete installedTranslator;
  }
  bool installed = true;
  if (language == InterfaceLanguage::kEnglish) {
    // Lives as long as the application object that uses it.
    auto* translator = new QTranslator(&app);
    installed = translator->load(EnglishTranslationPath()) &&
                QCoreApplication::installTranslator(translator);
    if (installed) {
      installedTranslator = translator;
    } else {
      delete translator;
    }
  }
  // Texts and pictures always speak one language: without the translation, both stay Chinese.
  current = installed ? language : InterfaceLanguage::kChinese;
  SetCaptionedPictureFolder(current == InterfaceLanguage::kEnglish ? QStringLiteral("en")
                                                                   : QString());
  return installed;
}

InterfaceLanguage CurrentInterfaceLanguage() { return current; }

}  // namespace quarnel
