// vintrel-cli commands for card descriptions: describe the card as it is, show what making it match a
// description would change, and make one or more cards match it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/JsonText.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "ops/DescribeCard.h"
#include "ops/DescriptionApply.h"
#include "platform/CacheFolder.h"
#include "toml/CTomlDescriptionReader.h"

namespace {
const char* const DESCRIBE_USAGE = "describe [FILE.toml] [--json] [--yes]";
const char* const PLAN_USAGE = "plan CARD.toml";
const char* const APPLY_USAGE = "apply CARD.toml [--drive N]... [--verify] [--yes]";

// The reader and the cache of this run, in the context's services while the command runs.
class CCliDescriptions {
public:
  explicit CCliDescriptions(CliContext& context) : m_Services(context.Services()) {
    m_Services.descriptionReader = &m_Reader;
    m_Services.cacheFolder = UserCacheFolder();
  }
  ~CCliDescriptions() {
    m_Services.descriptionReader = nullptr;
    m_Services.cacheFolder.clear();
  }
  CCliDescriptions(const CCliDescriptions&) = delete;
  CCliDescriptions& operator=(const CCliDescriptions&) = delete;

private:
  CServices& m_Services;
  CTomlDescriptionReader m_Reader;
};

void PrintDescriptionJson(const DescribedCard& card) {
  std::printf("{\"slots\":[");
  bool first = true;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const DescribedClip& clip = card.clips[static_cast<std::size_t>(slot)];
    if (!clip.used) continue;
    std::string name = clip.info.IsValid() ? JsonString(clip.info.GetName()) : "null";
    std::string file = JsonStringOrNull(clip.file);
    std::printf("%s{\"slot\":%d,\"name\":%s,\"date\":%s,\"frames\":%d,\"fingerprint\":\"%s\",\"loop\":%s,\"file\":%s}",
                first ? "" : ",", slot, name.c_str(), JsonStringOrNull(ClipDateText(clip.info)).c_str(), clip.frames,
                clip.fingerprint.c_str(), clip.loop ? "true" : "false", file.c_str());
    first = false;
  }
  std::printf("],\"clock\":");
  if (!card.hasClock) {
    std::printf("null}\n");
    return;
  }
  std::string file = JsonStringOrNull(card.clockFile);
  std::printf("{\"fingerprint\":\"%s\",\"file\":%s}}\n", card.clockFingerprint.c_str(), file.c_str());
}

// Without FILE the description goes to standard output and names the clips by fingerprint; with it,
// the clips and the clock are saved beside FILE as well.
int Describe(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  bool json = TakeFlag(arguments, "--json");
  if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0].rfind("--", 0) == 0)) {
    return Usage(DESCRIBE_USAGE);
  }
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  DescribedCard described;
  if (arguments.empty()) {
    if (!DescribeCard(card.m_Session, described)) return 1;
  } else {
    if (!context.MayWrite(arguments[0])) return 1;
    if (!SaveDescription(card.m_Session, arguments[0], described)) return 1;
    if (!json) return 0;
  }
  if (json) PrintDescriptionJson(described);
  else std::fputs(DescriptionText(described).c_str(), stdout);
  return 0;
}

// What apply would do, slot by slot and for the clock; the card is only read.
int Plan(CliContext& context, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1 || arguments[0].rfind("--", 0) == 0) return Usage(PLAN_USAGE);
  CCliDescriptions descriptions(context);
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  PreparedDescription prepared;
  if (!PrepareDescription(card.m_Session, arguments[0], prepared)) return 1;
  std::fputs(PlanText(context.Texts(), prepared.plan, prepared.sources, prepared.rate).c_str(), stdout);
  if (prepared.plan.NothingToDo()) card.m_Session.ShowMessage(NOTHING_TO_DO_TEXT, MsgKind::INFORMATION);
  return 0;
}

// The description's sources, prepared on the first card that gets that far and kept for the cards
// after it: their hashing and conversion do not depend on the card.
struct SharedSources {
  PreparedDescription prepared;
  bool ready = false;
};

// One card: planned (its sources prepared unless an earlier card did), applied, read back on --verify.
bool ApplyToCard(CliContext& context, const std::string& path, bool verify, SharedSources& shared) {
  CliCardSession card(context);
  if (verify) card.RecordWrites();
  if (!card.OpenCard(true)) return false;
  PreparedDescription& prepared = shared.prepared;
  if (shared.ready) {
    prepared.sources.clock.renderedNow = false;  // an earlier card's: from the cache now
  } else if (!(shared.ready = PrepareSources(card.m_Session, path, prepared))) {
    return false;
  }
  if (!PlanForCard(card.m_Session, prepared)) return false;
  if (!ApplyDescription(card.m_Session, prepared, true)) return false;
  return !verify || card.VerifyWritten();
}

bool TakeDrives(std::vector<std::string>& arguments, std::vector<int>& drives) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != "--drive") {
      rest.push_back(arguments[i]);
      continue;
    }
    int drive = 0;
    // The range of the --drive before the command, so both places take the same numbers.
    if (i + 1 >= arguments.size() || !ParseWholeNumber(arguments[++i], 0, 1000, drive)) return false;
    drives.push_back(drive);
  }
  arguments = rest;
  return true;
}

// With --drive N given once or more after the command, every such card in turn, each told on a line.
int Apply(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  bool verify = TakeFlag(arguments, "--verify");
  std::vector<int> drives;
  if (!TakeDrives(arguments, drives) || arguments.size() != 1 || arguments[0].rfind("--", 0) == 0) {
    return Usage(APPLY_USAGE);
  }
  CCliDescriptions descriptions(context);
  SharedSources shared;
  if (drives.empty()) return ApplyToCard(context, arguments[0], verify, shared) ? 0 : 1;
  bool all = true;
  for (int drive : drives) {
    context.options.drive = drive;
    context.ResetOutcome();
    bool done = ApplyToCard(context, arguments[0], verify, shared) && !context.RunFailed();
    std::printf("CARD%d\t%s\n", drive, done ? "done" : "failed");
    std::fflush(stdout);
    all = all && done;
  }
  context.ResetOutcome();
  return all ? 0 : 1;
}

CliRegistration g_Describe({"describe", DESCRIBE_USAGE,
                            "describe the card as it is (clips and clock by fingerprint); with FILE.toml also "
                            "save its clips and clock beside it",
                            Describe});
CliRegistration g_Apply({"apply", APPLY_USAGE,
                         "make the card (or every --drive N) match a description with the least writing; asks unless "
                         "--yes; --verify reads it back",
                         Apply});
CliRegistration g_Plan({"plan", PLAN_USAGE,
                        "show what apply would change on the card for a description, and how long it takes",
                        Plan});
}  // namespace
