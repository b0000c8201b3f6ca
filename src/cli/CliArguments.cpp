#include "cli/CliArguments.h"

#include <cstdio>
#include <cstdlib>

#include "card/CardLayout.h"
#include "cli/CliContext.h"

bool ParseSlot(const std::string& text, int lowest, int& slot) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < lowest || value >= SLOT_COUNT) {
    std::fprintf(stderr, "vintrel-cli: a slot must be %d to 8, not '%s'\n", lowest, text.c_str());
    return false;
  }
  slot = static_cast<int>(value);
  return true;
}

int Usage(const char* usage) {
  std::fprintf(stderr, "usage: vintrel-cli %s\n", usage);
  return 2;
}

std::vector<std::string> TakeYes(const std::vector<std::string>& arguments, CliContext& context) {
  std::vector<std::string> rest;
  for (const std::string& argument : arguments) {
    if (argument == "--yes") context.options.yes = true;
    else rest.push_back(argument);
  }
  return rest;
}

bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag) {
  std::size_t before = arguments.size();
  std::erase(arguments, flag);
  return arguments.size() != before;
}
