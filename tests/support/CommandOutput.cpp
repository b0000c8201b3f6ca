#include "support/CommandOutput.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

CRun Capture(const std::string& command) {
  CRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::uint64_t EmulatedCardFigure(const std::string& control, const std::string& name) {
  std::ifstream figures(control);
  std::string key;
  std::uint64_t value = 0;
  while (figures >> key >> value) {
    if (key == name) return value;
  }
  return 0;
}
