// The Qt application object of the window: memory running out inside any event handler ends the
// program with a message and exit code 1, rather than an abort.
#pragma once
#include <QApplication>

#include "app/Messages.h"

class CGuardedApplication : public QApplication {
public:
  CGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
  // True once memory ran out; every event loop has been told to end.
  bool RanOutOfMemory() const { return m_OutOfMemory; }
  // Where running out of memory is told (until set: nowhere).
  void SetMessages(const CMessages& messages) { m_Messages = messages; }

private:
  bool m_OutOfMemory = false;
  CMessages m_Messages;
};
