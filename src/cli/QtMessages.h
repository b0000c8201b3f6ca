// Qt's own messages in vintrel-cli: its warnings (a missing XDG_RUNTIME_DIR, fonts, plug-ins) belong to
// the diagnostic log, not to the command's output; only what ends the program still reaches stderr.
#pragma once

class CLog;

// Routes them to log (not owned) while it lives, then gives Qt back its own handler.
class CQtMessageRoute {
public:
  explicit CQtMessageRoute(CLog& log);
  ~CQtMessageRoute();
  CQtMessageRoute(const CQtMessageRoute&) = delete;
  CQtMessageRoute& operator=(const CQtMessageRoute&) = delete;
};
