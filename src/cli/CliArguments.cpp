/*
 * Checks command-line words and turns them into numbers, flags and import options.
 * ParseWholeNumber does the number parsing for ParseSlot, ParseImportOption and the leading
 * options of the run; it prints nothing and leaves its output alone on failure, so its callers
 * word the error.
 */
#include "cli/CliArguments.h"

#include <cstdio>
#include <cstdlib>

#include "card/CardLayout.h"
#include "cli/CliContext.h"
#include "cli/TerminalText.h"

bool ParseWholeNumber(const std::string& text, long lowest, long highest, int& value) {
  // strtol alone would take leading spaces and a sign.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  long number = std::strtol(text.c_str(), nullptr, 10);
  if (number < lowest || number > highest) return false;
  // The cast keeps the number only while the caller's range lies within int, as 0 to 1000 does.
  value = static_cast<int>(number);
  return true;
}

bool ParseSlot(const std::string& text, int lowest, int& slot) {
  if (ParseWholeNumber(text, lowest, SLOT_COUNT - 1, slot)) return true;
  std::fprintf(stderr, "vintrel-cli: a slot must be %d to 8, not '%s'\n", lowest, TerminalText(text).c_str());
  return false;
}

int Usage(const char* usage) {
  std::fprintf(stderr, "usage: vintrel-cli %s\n", usage);
  return 2;
}

std::vector<std::string> TakeYes(const std::vector<std::string>& arguments, CliContext& context) {
  std::vector<std::string> rest;
  for (const std::string& argument : arguments) {
    // Yes is only ever set here, so a --yes given before the command name stays in force.
    if (argument == "--yes") context.options.yes = true;
    else rest.push_back(argument);
  }
  return rest;
}


int ParseImportOption(const std::vector<std::string>& arguments, std::size_t& i, VideoImportOptions& options) {
  const std::string& argument = arguments[i];
  if (argument == "--fill") {
    options.fill = true;
    return 1;
  }
  if (argument != "--aspect" && argument != "--audio-stream") return 0;
  if (i + 1 >= arguments.size()) {
    std::fprintf(stderr, "vintrel-cli: %s needs a value\n", argument.c_str());
    return -1;
  }
  // Moves i onto the value, so the caller can go on with the word after it: --aspect at 1 returns
  // with i at 2.
  const std::string& value = arguments[++i];
  bool parsed = true;
  if (argument == "--audio-stream") parsed = ParseWholeNumber(value, 0, 1000, options.audioStream);
  else if (value == "4:3") options.aspect = ImportAspect::NARROW;
  else if (value == "16:9") options.aspect = ImportAspect::WIDE;
  else parsed = false;
  if (!parsed) std::fprintf(stderr, "vintrel-cli: bad value '%s' for %s\n", TerminalText(value).c_str(), TerminalText(argument).c_str());
  return parsed ? 1 : -1;
}

bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag) {
  std::size_t before = arguments.size();
  // Removes repeats too: two matches among five words leave three, and the changed size gives
  // true.
  std::erase(arguments, flag);
  return arguments.size() != before;
}
