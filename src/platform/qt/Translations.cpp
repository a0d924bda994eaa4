/*
 * Loads Qt's German translation files for qtbase and qtmultimedia from Qt's translations folder,
 * each into a translator owned by the application.
 */
#include "platform/qt/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace halvyn {

bool InstallGermanTranslations(QCoreApplication* application) {
  if (!application)
    return false;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale german(QLocale::German, QLocale::Germany);
  bool base = false;
  for (const char* name : {"qtbase", "qtmultimedia"}) {
    auto* translator = new QTranslator(application);
    // A translator that fails to load or install is deleted at once. Only qtbase's success sets
    // the answer, so a missing qtmultimedia file changes nothing.
    if (translator->load(german, name, "_", folder) && QCoreApplication::installTranslator(translator)) {
      base = base || QString(name) == "qtbase";
    } else {
      delete translator;
    }
  }
  return base;
}

} // namespace halvyn
