#include "cli/CliCommand.h"

#include <csignal>
#include <cstdio>
#include <iterator>
#include <new>

#include "app/TextIds.h"
#include "app/Texts.h"

#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/TerminalText.h"

namespace {
std::vector<CliCommand>& Commands() {
  static std::vector<CliCommand> commands;
  return commands;
}

void PrintUsage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: vintrel-cli [--image FILE | --drive N] [--yes] [--lang en|ru] [--settings FILE] COMMAND "
               "[ARGUMENTS]\n"
               "       vintrel-cli --help | --version\n\n"
               "  --image FILE     work on a card image file alone (it stands for drive 1; no --drive then)\n"
               "  --drive N        the card of drive N (CARDN in the card list); --card N is the same\n"
               "  --yes            answer every question Yes (otherwise No, or asked when stdin is a terminal)\n"
               "  --lang en|ru     the language of the messages for this run\n"
               "  --settings FILE  another settings file than vintrel.ini (in ~/.config/vintrel for an installed\n"
               "                   program, else beside the program)\n\n"
               "exit codes: 0 done, 1 failed, declined or aborted, 2 usage error\n\ncommands:\n");
  for (const CliCommand& command : Commands()) {
    std::fprintf(out, "  %-44s %s\n", command.usage.c_str(), command.summary.c_str());
  }
}

// Ctrl-C is the Abort button: the running operation ends through its abort path. A second one kills.
// A termination request (kill, shutdown) or a closed terminal is the same: killed in the middle of a
// move, a clip moving onto its own clusters would be lost.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int number) {
  RequestCliAbort();
  std::signal(number, SIG_DFL);
}

// Memory running out ends the command with a message instead of an abort.
int RunHandler(const CliCommand& command, CliContext& context, const std::vector<std::string>& arguments) {
  try {
    return command.handler(context, arguments);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vintrel-cli: %s\n", context.Texts().LoadText(OUT_OF_MEMORY_TEXT).c_str());
    return 1;
  }
}

// Runs the command with the stop signals pressing Abort, and restores their previous handling after.
int RunStoppable(const CliCommand& command, CliContext& context, const std::vector<std::string>& rest) {
  using Handler = void (*)(int);
  Handler previous[std::size(STOP_SIGNALS)];
  for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
    previous[i] = std::signal(STOP_SIGNALS[i], OnStopSignal);
    if (previous[i] == SIG_IGN) std::signal(STOP_SIGNALS[i], SIG_IGN);  // nohup stays nohup
  }
  int status = RunHandler(command, context, rest);
  for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) std::signal(STOP_SIGNALS[i], previous[i]);
  return status;
}
}  // namespace

CliRegistration::CliRegistration(CliCommand command) { Commands().push_back(std::move(command)); }

const std::vector<CliCommand>& GetCliCommands() { return Commands(); }

int RunCli(const std::vector<std::string>& arguments) {
  // Asked for on their own, these print to stdout and succeed.
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("vintrel-cli %s\n", VINTREL_VERSION);
    return 0;
  }
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  CliOptions options;
  std::size_t index = 0;
  if (!ParseCliOptions(arguments, index, options) || index >= arguments.size()) {
    PrintUsage();
    return 2;
  }
  if (!options.image.empty() && options.drive >= 0) {
    std::fprintf(stderr, "vintrel-cli: --image names the card of the run; it cannot be used with --drive\n");
    return 2;
  }
  const std::string& name = arguments[index];
  for (const CliCommand& command : Commands()) {
    if (command.name != name) continue;
    CliContext context(options);
    std::vector<std::string> rest(arguments.begin() + static_cast<long>(index) + 1, arguments.end());
    int status = RunStoppable(command, context, rest);
    // A command that did its part still failed when its messages say so (an error, an abort, a No).
    return status == 0 && context.RunFailed() ? 1 : status;
  }
  std::fprintf(stderr, "vintrel-cli: unknown command '%s'\n", TerminalText(name).c_str());
  PrintUsage();
  return 2;
}
