// The diagnostic log: one printf-style line a call, appended to the ".log" beside the settings file,
// off unless the settings file's "Debug"/"Log" switches it on (read at the first call, then fixed).
// A line is "DD.MM.YYYY hh:mm:ss - " in local time, the message, and a carriage return and line feed.
// Failures are silent: a line that cannot be written is lost and the next call tries again.
#pragma once
#include <ctime>
#include <string>

void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the log goes; set once at start-up. Resets the undecided on/off state.
void SetLogPath(const std::string& path);
// Tests: forget the decision so the next call reads the setting again.
void ResetLogState();
// The time stamp that starts every line: "%02d.%02d.%04d %02d:%02d:%02d - " (day first).
std::string FormatLogTimeStamp(const std::tm& localTime);
