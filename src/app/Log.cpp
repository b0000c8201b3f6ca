#include "app/Log.h"

#include <cstdarg>
#include <cstdio>

#include "app/Profile.h"

namespace {
// Formats the whole message however long it is; a fixed line buffer would cut or overrun it.
std::string FormatMessage(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* converted = std::localtime(&now)) local = *converted;
  return local;
}
}  // namespace

void CLog::Decide() {
  m_Enabled = m_Settings && m_Settings->GetInt("Debug", "Log", 0) != 0;
  m_Decided = true;
}

std::string FormatLogTimeStamp(const std::tm& localTime) {
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "%02d.%02d.%04d %02d:%02d:%02d - ", localTime.tm_mday,
                localTime.tm_mon + 1, localTime.tm_year + 1900, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return stamp;
}

void CLog::LogMessage(const char* format, ...) {
  if (m_Path.empty()) return;
  if (!m_Decided) Decide();
  if (!m_Enabled) return;
  // Append mode creates the file, never truncates it and writes at its end.
  std::FILE* file = std::fopen(m_Path.c_str(), "ab");
  if (!file) return;
  va_list arguments;
  va_start(arguments, format);
  std::string line = FormatLogTimeStamp(LocalTimeNow()) + FormatMessage(format, arguments) + "\r\n";
  va_end(arguments);
  // One write a line, so a reader never sees half a line from this process.
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}
