#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// The translator is a child of the application object, found again by its name, so it goes with the
// application; whether it is installed is kept on it.
const char* const TRANSLATOR_NAME = "vintrel-qtbase";
const char* const INSTALLED = "vintrelInstalled";
}  // namespace

bool UseQtTranslation(int language) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  bool russian = language != 0;
  auto* translator = application->findChild<QTranslator*>(TRANSLATOR_NAME, Qt::FindDirectChildrenOnly);
  bool installed = translator != nullptr && translator->property(INSTALLED).toBool();
  if (!russian) {
    if (installed) QCoreApplication::removeTranslator(translator);
    if (translator != nullptr) translator->setProperty(INSTALLED, false);
    return true;
  }
  if (installed) return true;
  if (translator == nullptr) {
    translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return false;
    }
    translator->setObjectName(TRANSLATOR_NAME);
  }
  installed = QCoreApplication::installTranslator(translator);
  translator->setProperty(INSTALLED, installed);
  return installed;
}
