#include "app/window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvane {

bool InstallQtTranslations(QCoreApplication& app) {
  // The translator is the application's child: found again, it is not loaded twice.
  if (auto* loaded = app.findChild<QTranslator*>(QStringLiteral("korvaneQtTranslations"),
                                                 Qt::FindDirectChildrenOnly)) {
    return !loaded->isEmpty();
  }
  auto* translator = new QTranslator(&app);
  translator->setObjectName(QStringLiteral("korvaneQtTranslations"));
  const bool found =
      translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (found) QCoreApplication::installTranslator(translator);
  return found;
}

}  // namespace korvane
