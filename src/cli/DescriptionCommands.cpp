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
#include "ops/DescribeCard.h"
#include "ops/DescriptionApply.h"
#include "platform/CacheFolder.h"
#include "toml/CTomlDescriptionReader.h"

namespace {
const char* const DESCRIBE_USAGE = "describe [FILE.toml] [--json] [--yes]";
const char* const PLAN_USAGE = "plan CARD.toml";
constexpr int NOTHING_TO_DO_TEXT = 10335;

// The reader and the cache of this run.
struct CliDescriptionServices {
  CliDescriptionServices() {
    services.reader = &reader;
    services.cacheFolder = UserCacheFolder();
  }
  CTomlDescriptionReader reader;
  DescriptionServices services;
};

std::string DateJson(const ClipInfo& info) {
  if (!info.IsValid() || (!info.year && !info.month && !info.day)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "\"%04u-%02u-%02u\"", info.year, info.month, info.day);
  return text;
}

void PrintDescriptionJson(const DescribedCard& card) {
  std::printf("{\"slots\":[");
  bool first = true;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const DescribedClip& clip = card.slots[static_cast<std::size_t>(slot)];
    if (!clip.used) continue;
    std::string name = clip.info.IsValid() ? JsonString(clip.info.GetName()) : "null";
    std::string file = clip.file.empty() ? "null" : JsonString(clip.file);
    std::printf("%s{\"slot\":%d,\"name\":%s,\"date\":%s,\"frames\":%d,\"fingerprint\":\"%s\",\"loop\":%s,\"file\":%s}",
                first ? "" : ",", slot, name.c_str(), DateJson(clip.info).c_str(), clip.frames,
                clip.fingerprint.c_str(), clip.loop ? "true" : "false", file.c_str());
    first = false;
  }
  std::printf("],\"clock\":");
  if (!card.hasClock) {
    std::printf("null}\n");
    return;
  }
  std::string file = card.clockFile.empty() ? "null" : JsonString(card.clockFile);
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
    if (!context.ConfirmReplace(arguments[0])) return 1;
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
  CliDescriptionServices services;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  PreparedDescription prepared;
  if (!PrepareDescription(card.m_Session, services.services, arguments[0], prepared)) return 1;
  std::fputs(PlanText(prepared.plan, prepared.sources, prepared.rate).c_str(), stdout);
  if (prepared.plan.NothingToDo()) ShowMessage(NOTHING_TO_DO_TEXT, MsgKind::INFORMATION);
  return 0;
}

CliRegistration g_Describe({"describe", DESCRIBE_USAGE,
                            "describe the card as it is (clips and clock by fingerprint); with FILE.toml also "
                            "save its clips and clock beside it",
                            Describe});
CliRegistration g_Plan({"plan", PLAN_USAGE,
                        "show what apply would change on the card for a description, and how long it takes",
                        Plan});
}  // namespace
