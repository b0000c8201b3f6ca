// vintrel-cli commands for the card's clock: create one from four pictures with the wizard's options,
// copy the clock area to a ".clk" file and back, and write one decoded record as PNG.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "card/CardLayout.h"
#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/PngFile.h"
#include "cli/TerminalText.h"
#include "ops/ClockPictures.h"
#include "codec/ClockDecoder.h"
#include "ops/ClockSettings.h"
#include "ops/ClockTransfer.h"

namespace {
const char* const CREATE_USAGE =
    "create-clock HOUR_HAND MINUTE_HAND SECOND_HAND MARKER [--no-shadows] [--light-h left|center|right]\n"
    "       [--light-v top|center|bottom] [--height 1..8] [--same-height] [--precision 60|30|15|10|5|1]\n"
    "       [--preview-only] [--threads N] [--verify] [--yes]";
const char* const PREVIEW_USAGE = "clock-preview OUT.png [H:M:S] [--yes]   (H 0..11, default 0:15:37)";
constexpr int MAX_THREADS = 256;

// The wizard's list items; a value's position is the list index the renderer takes.
const std::vector<std::string> LIGHT_HORIZONTAL = {"left", "center", "right"};
const std::vector<std::string> LIGHT_VERTICAL = {"top", "center", "bottom"};
const std::vector<std::string> HAND_HEIGHTS = {"1", "2", "3", "4", "5", "6", "7", "8"};
const std::vector<std::string> PRECISIONS = {"60", "30", "15", "10", "5", "1"};

int IndexOf(const std::string& value, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == value) return static_cast<int>(i);
  return -1;
}

// One option with a value; false when the name is unknown or the value is not one of its list.
bool ParseValueOption(const std::string& option, const std::string& value, ClockInputs& inputs) {
  ClockOptions& options = inputs.options;
  if (option == "--light-h") options.lightHorizontal = IndexOf(value, LIGHT_HORIZONTAL);
  else if (option == "--light-v") options.lightVertical = IndexOf(value, LIGHT_VERTICAL);
  else if (option == "--height") options.handHeight = IndexOf(value, HAND_HEIGHTS);
  else if (option == "--precision") options.precision = IndexOf(value, PRECISIONS);
  else if (option == "--threads") return ParseWholeNumber(value, 1, MAX_THREADS, inputs.threads);
  else return false;
  return options.lightHorizontal >= 0 && options.lightVertical >= 0 && options.handHeight >= 0 &&
         options.precision >= 0;
}

// The four picture paths, then the options. The defaults are the wizard's first-run ones (ClockOptions),
// not the stored settings, so a command line means the same on every machine.
bool ParseCreateArguments(const std::vector<std::string>& arguments, std::vector<std::string>& paths,
                          ClockInputs& inputs) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.rfind("--", 0) != 0) {
      paths.push_back(argument);
    } else if (argument == "--no-shadows") {
      inputs.options.shadows = false;
    } else if (argument == "--same-height") {
      inputs.options.differentHeights = false;
    } else if (argument == "--preview-only") {
      inputs.previewOnly = true;
    } else if (i + 1 >= arguments.size() || !ParseValueOption(argument, arguments[++i], inputs)) {
      std::fprintf(stderr, "vintrel-cli: bad option '%s'\n", TerminalText(argument).c_str());
      return false;
    }
  }
  return paths.size() == CLOCK_PICTURE_COUNT;
}

// After a card command that went through: --verify reads back what it wrote.
int VerifyIfAsked(CliContext& context, CliCardSession& card, bool verify) {
  if (!verify || context.RunFailed()) return 0;
  return card.VerifyWritten() ? 0 : 1;
}

// Success or failure of the card commands shows in their messages (RunCli turns an error, an abort or
// a No into exit code 1); each returns 0 once it has run.
int CreateClockCommand(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> paths;
  ClockInputs inputs;
  std::vector<std::string> arguments = TakeYes(given, context);
  bool verify = TakeFlag(arguments, "--verify");
  if (!ParseCreateArguments(arguments, paths, inputs)) return Usage(CREATE_USAGE);
  // The window offers Create clock only for a formatted card, before any picture is chosen.
  CliCardSession card(context);
  if (verify) card.RecordWrites();
  if (!card.OpenCard(true)) return 1;
  std::array<std::string, CLOCK_PICTURE_COUNT> files;  // the four paths ParseCreateArguments took
  std::copy(paths.begin(), paths.end(), files.begin());
  if (!LoadClockInputs(context.Files(), context.Messages(), files, inputs)) return 1;
  CreateClock(card.m_Session, inputs);
  return VerifyIfAsked(context, card, verify);
}

// The file dialog of a clock file command, answered by its one argument.
int RunClockFileCommand(CliContext& context, const std::vector<std::string>& given, const char* usage,
                        void (*command)(CCardSession&), bool verifiable = false) {
  std::vector<std::string> arguments = TakeYes(given, context);
  bool verify = verifiable && TakeFlag(arguments, "--verify");
  if (arguments.size() != 1 || arguments[0].empty()) return Usage(usage);
  CliCardSession card(context);
  if (verify) card.RecordWrites();
  if (!card.OpenCard(true)) return 1;
  card.m_Host.m_Files = {arguments[0]};
  command(card.m_Session);
  return VerifyIfAsked(context, card, verify);
}

int ReadClockCommand(CliContext& context, const std::vector<std::string>& arguments) {
  return RunClockFileCommand(context, arguments, "read-clock FILE.clk [--yes]", OnReadClockToFile);
}

int WriteClockCommand(CliContext& context, const std::vector<std::string>& arguments) {
  return RunClockFileCommand(context, arguments, "write-clock FILE.clk [--verify] [--yes]", OnWriteClockFromFile, true);
}

// "H:M:S" of the twelve-hour dial.
bool ParseDialTime(const std::string& text, int& hour, int& minute, int& second) {
  std::size_t first = text.find(':');
  std::size_t last = text.rfind(':');
  if (first == std::string::npos || first == last) return false;
  return ParseWholeNumber(text.substr(0, first), 0, 11, hour) &&
         ParseWholeNumber(text.substr(first + 1, last - first - 1), 0, 59, minute) &&
         ParseWholeNumber(text.substr(last + 1), 0, 59, second);
}

// One record decoded at full size; its transparency becomes the PNG's alpha so the hands can be seen
// over any background.
int ClockPreviewCommand(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  int hour = 0, minute = 15, second = 37;
  if (arguments.empty() || arguments.size() > 2) return Usage(PREVIEW_USAGE);
  if (arguments.size() == 2 && !ParseDialTime(arguments[1], hour, minute, second)) return Usage(PREVIEW_USAGE);
  if (!context.MayWrite(arguments[0])) return 1;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
  if (!card.m_Session.m_Disk.ReadClockRecord(hour, minute, second, record.data())) {
    card.m_Session.ReportCardFailure();
    return 1;
  }
  CPicture picture;
  picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  DecodeClockPicture(picture, record.data(), MAX_CHUNKS);
  if (!WritePictureAlphaPng(context.Files(), picture, arguments[0])) {
    return context.ReportCannotWrite(arguments[0]);
  }
  return 0;
}

CliRegistration g_CreateClock({"create-clock", "create-clock HOUR MINUTE SECOND MARKER [options] [--yes]",
                               "render the clock from four pictures and write it to the card; --verify reads it back",
                               CreateClockCommand});
CliRegistration g_ReadClock({"read-clock", "read-clock FILE.clk [--yes]", "copy the card's clock into a clock file",
                             ReadClockCommand});
CliRegistration g_WriteClock({"write-clock", "write-clock FILE.clk [--verify] [--yes]",
                              "copy a clock file onto the card; --verify reads it back", WriteClockCommand});
CliRegistration g_ClockPreview({"clock-preview", "clock-preview OUT.png [H:M:S] [--yes]",
                                "one clock record of the card (default 0:15:37), 720 x 576, as PNG",
                                ClockPreviewCommand});
}  // namespace
