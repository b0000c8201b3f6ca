#include "cli/QtMessages.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <cstdio>

#include "app/Log.h"

namespace {
// Qt calls a plain function without any data of ours: the route's log has to be found here.
CLog* g_QtLog = nullptr;

void HandleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  QByteArray text = message.toLocal8Bit();
  if (g_QtLog) g_QtLog->LogMessage("Qt: %s", text.constData());
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.constData());
}
}  // namespace

CQtMessageRoute::CQtMessageRoute(CLog& log) {
  g_QtLog = &log;
  qInstallMessageHandler(HandleQtMessage);
}

CQtMessageRoute::~CQtMessageRoute() {
  qInstallMessageHandler(nullptr);
  g_QtLog = nullptr;
}
