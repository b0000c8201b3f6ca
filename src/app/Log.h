// The diagnostic log: one printf-style line a call, appended to the ".log" beside the settings file,
// off unless the settings file's "Debug"/"Log" switches it on (read at the first call).
#pragma once
#include <string>

void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the log goes; set once at start-up. Resets the undecided on/off state.
void SetLogPath(const std::string& path);
// Tests: forget the decision so the next call reads the setting again.
void ResetLogState();
