// The command table of vintrel-cli: each command lives in a file of its own and registers itself here,
// so adding one needs no edit of a shared list.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct CliContext;

// Runs one command with its arguments (after the command name); returns the process exit code.
using CliHandler = std::function<int(CliContext& context, const std::vector<std::string>& arguments)>;

struct CliCommand {
  std::string name;
  std::string usage;  // e.g. "format [--yes]"
  std::string summary;
  CliHandler handler;
};

// Registers a command at static initialisation time.
struct CliRegistration {
  explicit CliRegistration(CliCommand command);
};

const std::vector<CliCommand>& GetCliCommands();

// Runs vintrel-cli with argv-style arguments (without the program name).
int RunCli(const std::vector<std::string>& arguments);
