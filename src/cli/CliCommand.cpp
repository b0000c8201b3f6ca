#include "cli/CliCommand.h"

#include <cstdio>

#include "cli/CliContext.h"

namespace {
std::vector<CliCommand>& Commands() {
  static std::vector<CliCommand> commands;
  return commands;
}

void PrintUsage() {
  std::fprintf(stderr, "usage: vintrel-cli [--yes] [--card N] [--settings FILE] COMMAND [ARGUMENTS]\n\ncommands:\n");
  for (const CliCommand& command : Commands()) {
    std::fprintf(stderr, "  %-40s %s\n", command.usage.c_str(), command.summary.c_str());
  }
}
}  // namespace

CliRegistration::CliRegistration(CliCommand command) { Commands().push_back(std::move(command)); }

const std::vector<CliCommand>& GetCliCommands() { return Commands(); }

int RunCli(const std::vector<std::string>& arguments) {
  CliOptions options;
  std::size_t index = 0;
  if (!ParseCliOptions(arguments, index, options) || index >= arguments.size()) {
    PrintUsage();
    return 2;
  }
  const std::string& name = arguments[index];
  for (const CliCommand& command : Commands()) {
    if (command.name != name) continue;
    CliContext context(options);
    std::vector<std::string> rest(arguments.begin() + static_cast<long>(index) + 1, arguments.end());
    return command.handler(context, rest);
  }
  std::fprintf(stderr, "vintrel-cli: unknown command '%s'\n", name.c_str());
  PrintUsage();
  return 2;
}
