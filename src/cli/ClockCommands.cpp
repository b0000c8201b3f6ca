// vintrel-cli commands for the card's clock: create one from four pictures, copy the clock area to a
// ".clk" file and back, and write the clock preview as PNG.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/PngFile.h"
#include "clock/HandsCentre.h"
#include "ops/ClockSettings.h"
#include "ops/ClockTransfer.h"

namespace {
constexpr int WRITE_CLOCK_QUESTION = 10047;
const char* const CREATE_USAGE =
    "usage: vintrel-cli create-clock HOUR MINUTE SECOND MARKER [--precision 60|30|15|10|5|1]\n"
    "       [--shadows on|off] [--light left|center|right,top|center|bottom] [--height 1..8]\n"
    "       [--different on|off] [--preview-only] [--yes]\n";

int IndexOf(const std::string& value, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == value) return static_cast<int>(i);
  return -1;
}

bool ParseSwitch(const std::string& value, bool& target) {
  int index = IndexOf(value, {"off", "on"});
  if (index < 0) return false;
  target = index == 1;
  return true;
}

bool ParseLight(const std::string& value, ClockOptions& options) {
  std::size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  options.lightHorizontal = IndexOf(value.substr(0, comma), {"left", "center", "right"});
  options.lightVertical = IndexOf(value.substr(comma + 1), {"top", "center", "bottom"});
  return options.lightHorizontal >= 0 && options.lightVertical >= 0;
}

// Options after the four picture paths; the stored wizard settings are the defaults.
bool ParseCreateOptions(const std::vector<std::string>& arguments, CliContext& context, ClockInputs& inputs) {
  for (std::size_t i = 4; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--yes") {
      context.options.yes = true;
    } else if (option == "--preview-only") {
      inputs.previewOnly = true;
    } else if (i + 1 < arguments.size()) {
      const std::string& value = arguments[++i];
      bool parsed = false;
      if (option == "--precision") {
        inputs.options.precision = IndexOf(value, {"60", "30", "15", "10", "5", "1"});
        parsed = inputs.options.precision >= 0;
      } else if (option == "--shadows") {
        parsed = ParseSwitch(value, inputs.options.shadows);
      } else if (option == "--different") {
        parsed = ParseSwitch(value, inputs.options.differentHeights);
      } else if (option == "--light") {
        parsed = ParseLight(value, inputs.options);
      } else if (option == "--height") {
        inputs.options.handHeight = IndexOf(value, {"1", "2", "3", "4", "5", "6", "7", "8"});
        parsed = inputs.options.handHeight >= 0;
      }
      if (!parsed) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The wizard's Finish: each picture shows its own message on failure, then the centre of the hands.
bool LoadInputs(const std::vector<std::string>& arguments, ClockInputs& inputs) {
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i)
    if (!LoadClockPicture(arguments[static_cast<std::size_t>(i)], inputs.pictures[static_cast<std::size_t>(i)])) return false;
  return FindHandsCentre(inputs.pictures[MARKER_PICTURE], inputs.centreX, inputs.centreY);
}

// A card-writing command succeeded when its question was answered Yes and nothing was shown after it.
bool WroteWithoutMessage(const CliContext& context) {
  return context.options.yes && context.lastMessageId == WRITE_CLOCK_QUESTION;
}

int CreateClockCommand(CliContext& context, const std::vector<std::string>& arguments) {
  ClockInputs inputs;
  CClockSettings settings;
  settings.Load();
  inputs.options = settings.m_Options;
  if (arguments.size() < 4 || !ParseCreateOptions(arguments, context, inputs)) {
    std::fprintf(stderr, "%s", CREATE_USAGE);
    return 2;
  }
  if (!LoadInputs(arguments, inputs)) return 1;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  context.lastMessageId = 0;
  CreateClock(card.m_Session, inputs);
  return WroteWithoutMessage(context) ? 0 : 1;
}

bool TakeFileArgument(const std::vector<std::string>& arguments, CliContext& context, std::string& path,
                      const char* usage) {
  path.clear();
  for (const std::string& argument : arguments) {
    if (argument == "--yes") {
      context.options.yes = true;
    } else if (path.empty()) {
      path = argument;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) std::fprintf(stderr, "%s", usage);
  return !path.empty();
}

int ReadClockCommand(CliContext& context, const std::vector<std::string>& arguments) {
  std::string path;
  if (!TakeFileArgument(arguments, context, path, "usage: vintrel-cli read-clock FILE.clk\n")) return 2;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  card.m_Host.m_Files = {path};
  context.lastMessageId = 0;
  OnReadClockToFile(card.m_Session);
  return context.lastMessageId == 0 ? 0 : 1;
}

int WriteClockCommand(CliContext& context, const std::vector<std::string>& arguments) {
  std::string path;
  if (!TakeFileArgument(arguments, context, path, "usage: vintrel-cli write-clock FILE.clk [--yes]\n")) return 2;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  card.m_Host.m_Files = {path};
  context.lastMessageId = 0;
  OnWriteClockFromFile(card.m_Session);
  return WroteWithoutMessage(context) ? 0 : 1;
}

int ClockPreviewCommand(CliContext& context, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    std::fprintf(stderr, "usage: vintrel-cli clock-preview OUT.png\n");
    return 2;
  }
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  ShowClockPreview(card.m_Session);
  if (card.m_Host.m_ClockPreview.IsEmpty() || !WritePicturePng(card.m_Host.m_ClockPreview, arguments[0])) {
    std::fprintf(stderr, "vintrel-cli: cannot write %s\n", arguments[0].c_str());
    return 1;
  }
  return 0;
}

CliRegistration g_CreateClock({"create-clock", "create-clock HOUR MINUTE SECOND MARKER [options] [--yes]",
                               "render the clock from four pictures and write it to the card", CreateClockCommand});
CliRegistration g_ReadClock({"read-clock", "read-clock FILE.clk", "copy the card's clock into a clock file",
                             ReadClockCommand});
CliRegistration g_WriteClock({"write-clock", "write-clock FILE.clk [--yes]", "copy a clock file onto the card",
                              WriteClockCommand});
CliRegistration g_ClockPreview({"clock-preview", "clock-preview OUT.png",
                                "the card's clock at 0:15:37, 180 x 144, as PNG", ClockPreviewCommand});
}  // namespace
