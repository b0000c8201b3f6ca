// Running a shell command and keeping what it printed, for the tests that drive real programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct CRun {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

CRun Capture(const std::string& command);
// The rest of the line after key's first occurrence in output (the desktop stack's "DEVICE=", say);
// empty when key is absent.
std::string ValueOf(const std::string& output, const std::string& key);
// Polls done until it holds or seconds have passed; whether it held.
bool WaitFor(const std::function<bool()>& done, double seconds = 10);
// How many times part occurs in text, without overlaps.
std::size_t Count(const std::string& text, const std::string& part);
// The emulated card's figure name (tests/emulated: "written", "pulled", ...) read from its control
// file; 0 when missing.
std::uint64_t EmulatedCardFigure(const std::string& control, const std::string& name);
