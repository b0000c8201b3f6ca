/*
 * Keeps at most one translator object, loaded on the first request for a language other than 0 and
 * reused after that; switching to 0 takes it out of the application but does not delete it.
 */
#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
// Owned by the application object, so it goes with it.
QPointer<QTranslator> g_Translator;
bool g_Installed = false;
}  // namespace

bool UseQtTranslation(int language) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  bool russian = language != 0;
  // The application deletes its child translator, which empties the QPointer; the flag would then
  // claim an installation that is gone.
  if (g_Translator.isNull()) g_Installed = false;
  if (!russian) {
    if (g_Installed) QCoreApplication::removeTranslator(g_Translator);
    g_Installed = false;
    return true;
  }
  if (g_Installed) return true;
  if (g_Translator.isNull()) {
    auto* translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return false;
    }
    g_Translator = translator;
  }
  g_Installed = QCoreApplication::installTranslator(g_Translator);
  return g_Installed;
}
