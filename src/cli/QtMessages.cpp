#include "cli/QtMessages.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <cstdio>

#include "app/Log.h"

namespace {
void HandleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  QByteArray text = message.toLocal8Bit();
  LogMessage("Qt: %s", text.constData());
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.constData());
}
}  // namespace

void RouteQtMessagesToLog() { qInstallMessageHandler(HandleQtMessage); }
