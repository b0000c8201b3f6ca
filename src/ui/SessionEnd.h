// The end of the user's session for the window: the session manager's request to save (logout) and
// a termination request or hang-up signal all call one handler, which aborts and closes the window.
#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

class CSessionEnd : public QObject {
public:
  explicit CSessionEnd(std::function<void()> onEnd, QObject* parent = nullptr);

private:
  std::function<void()> m_OnEnd;
  QSocketNotifier* m_Signals = nullptr;
};
