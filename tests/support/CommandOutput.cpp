/*
 * Separate helpers with no shared state: running commands, searching their output, polling a
 * condition and reading a figure from a text file.
 */
#include "support/CommandOutput.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

CRun Capture(const std::string& command) {
  CRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  int status = ::pclose(pipe);
  // A shell ended by a signal has no exit code and gives -1, as does a pipe that could not be
  // opened.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ValueOf(const std::string& output, const std::string& key) {
  std::size_t at = output.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  // Without a newline the length is huge, and substr cuts it to the end of the text.
  return output.substr(at, output.find('\n', at) - at);
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last check catches a condition met during the final sleep, and makes a zero timeout still
  // test once.
  return done();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Stepping by the part's size counts "aa" twice in "aaaa"; part must not be empty, or the search
  // would never advance.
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
