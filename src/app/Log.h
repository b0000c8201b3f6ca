// The diagnostic log: one printf-style line a call, appended to a ".log" file, off unless the settings
// file's "Debug"/"Log" switches it on (read at the first line, then fixed). A line is
// "DD.MM.YYYY hh:mm:ss - " in local time, the message, and a carriage return and line feed. Failures
// are silent: a line that cannot be written is lost and the next call tries again. The front ends make
// one at start-up and hand it to the parts that log.
#pragma once
#include <ctime>
#include <string>
#include <utility>

class IProfile;

class CLog {
public:
  // A log that writes nothing (tools, tests).
  CLog() = default;
  // The log at path, switched on or off by settings (not owned; it outlives the log).
  CLog(std::string path, IProfile& settings) : m_Path(std::move(path)), m_Settings(&settings) {}

  void LogMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Tests: forget the decision so the next line reads the setting again.
  void ResetDecision() { m_Decided = false; }

private:
  void Decide();

  std::string m_Path;
  IProfile* m_Settings = nullptr;
  bool m_Decided = false;
  bool m_Enabled = false;
};

// The time stamp that starts every line: "%02d.%02d.%04d %02d:%02d:%02d - " (day first).
std::string FormatLogTimeStamp(const std::tm& localTime);
