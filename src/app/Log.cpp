#include "app/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "app/Profile.h"

namespace {
std::string g_LogPath;
int g_LogState = -1;  // -1 undecided, 0 off, 1 on
}

void SetLogPath(const std::string& path) {
  g_LogPath = path;
  g_LogState = -1;
}

void ResetLogState() { g_LogState = -1; }

void LogMessage(const char* format, ...) {
  if (g_LogState < 0) g_LogState = GetProfileInt("Debug", "Log", 0) != 0 ? 1 : 0;
  if (g_LogState == 0 || g_LogPath.empty()) return;
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  if (FILE* file = std::fopen(g_LogPath.c_str(), "a")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}
