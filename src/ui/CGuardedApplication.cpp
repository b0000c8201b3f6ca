#include "ui/CGuardedApplication.h"

#include <new>

#include "app/Messages.h"
#include "app/TextIds.h"

namespace {
constexpr int EXIT_OUT_OF_MEMORY = 1;
}  // namespace

bool CGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // Qt cannot carry an exception through its event loop; what was running is given up.
    if (!m_OutOfMemory) {
      m_OutOfMemory = true;
      m_Messages.ShowMessage(OUT_OF_MEMORY_TEXT, MsgKind::ERROR);
      QCoreApplication::exit(EXIT_OUT_OF_MEMORY);
    }
    return false;
  }
}
