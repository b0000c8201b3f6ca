// Qt's own messages in vintrel-cli: its warnings (a missing XDG_RUNTIME_DIR, fonts, plug-ins) belong to
// the diagnostic log, not to the command's output; only what ends the program still reaches stderr.
#pragma once

void RouteQtMessagesToLog();
