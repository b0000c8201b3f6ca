#include "ui/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include "platform/StopSignals.h"

CSessionEnd::CSessionEnd(std::function<void()> onEnd, QObject* parent) : QObject(parent), m_OnEnd(std::move(onEnd)) {
  int handle = OpenStopSignalPipe();
  if (handle >= 0) {
    m_Signals = new QSocketNotifier(handle, QSocketNotifier::Read, this);
    connect(m_Signals, &QSocketNotifier::activated, this, [this, handle] {
      if (DrainStopSignalPipe(handle)) m_OnEnd();
    });
  }
  // Logging out: the window has nothing to save but the card operation in progress, which it stops.
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { m_OnEnd(); });
  }
}
