// vintrel-cli recover: the clips on a card whose directory is damaged, found by the card's own
// evidence, and a new directory that lists them (written only after the old one is saved).
#include <cstdio>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/JsonText.h"
#include "cli/TerminalText.h"
#include "ops/ClipRecovery.h"
#include "ops/DescribeCard.h"
#include "ops/SlotViews.h"

namespace {
const char* const USAGE = "recover [--json] [--apply [--slot N=K]... [--backup FILE] [--verify]] [--yes]";

// The options as typed. The slot pairs keep their order on the command line and may still
// contradict each other; ChooseSlots checks them once the scan has told how many clips there are.
struct RecoverArguments {
  bool json = false;
  bool apply = false;
  bool verify = false;
  std::string backup;
  std::vector<std::pair<int, int>> slots;  // slot, clip number (1 and up)
};

// "N=K": slot N (0..8) takes the clip listed as number K.
bool ParseSlotChoice(const std::string& text, std::pair<int, int>& choice) {
  std::size_t equals = text.find('=');
  if (equals == std::string::npos || !ParseSlot(text.substr(0, equals), 0, choice.first)) return false;
  // 999999 only bounds the parsing; whether clip K exists is checked in ChooseSlots. "3=12" gives
  // the pair 3, 12.
  return ParseWholeNumber(text.substr(equals + 1), 1, 999999, choice.second);
}

// An option that needs a value but stands last falls through to the final else and is refused.
// Otherwise the next word is taken as the value whatever it looks like, so "--backup --json" names
// a file "--json". A repeated --backup keeps the last name, while each --slot adds a pair.
bool ParseRecover(const std::vector<std::string>& arguments, RecoverArguments& parsed) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    bool hasValue = i + 1 < arguments.size();
    if (word == "--json") {
      parsed.json = true;
    } else if (word == "--apply") {
      parsed.apply = true;
    } else if (word == "--verify") {
      parsed.verify = true;
    } else if (word == "--backup" && hasValue) {
      parsed.backup = arguments[++i];
    } else if (word == "--slot" && hasValue) {
      std::pair<int, int> choice;
      if (!ParseSlotChoice(arguments[++i], choice)) return false;
      parsed.slots.push_back(choice);
    } else {
      return false;
    }
  }
  // What --apply governs means nothing without it.
  return parsed.apply || (!parsed.verify && parsed.backup.empty() && parsed.slots.empty());
}

// Both the plain and the JSON output use these words, so changing one changes both formats for
// scripts. The return after the switch serves only a value outside the enumeration.
const char* DoubtWord(ClipDoubt doubt) {
  switch (doubt) {
    case ClipDoubt::NONE: return "none";
    case ClipDoubt::NO_TIME: return "no-time";
    case ClipDoubt::PICTURE: return "picture";
    case ClipDoubt::COPY: return "copy";
    case ClipDoubt::SHORTENED: return "shortened";
  }
  return "none";
}

const char* EndWord(ClipEnd end) {
  switch (end) {
    case ClipEnd::CARD_END: return "card-end";
    case ClipEnd::NOT_FRAME: return "not-frame";
    case ClipEnd::NEXT_TITLE: return "next-title";
    case ClipEnd::TRAILER: return "trailer";
    case ClipEnd::TIME_BREAK: return "time-break";
    case ClipEnd::LONGEST: return "longest";
    case ClipEnd::TITLE: return "title";
  }
  return "card-end";
}

// Clips are numbered from 1 in scan order, and --slot N=K takes the same numbers. The end cluster
// is inclusive: start 10 with length 5 prints end 14.
void PrintClipsText(const RecoveryScan& scan) {
  std::printf("total_clusters %d\n", scan.totalClusters);
  for (std::size_t i = 0; i < scan.clips.size(); ++i) {
    const FoundClip& clip = scan.clips[i];
    std::printf("clip %zu start %d end %d frames %d duration %s certain %d doubt %s ends %s", i + 1, clip.start,
                clip.start + clip.length - 1, clip.Frames(), FormatTime(clip.Frames()).c_str(), clip.IsCertain() ? 1 : 0,
                DoubtWord(clip.doubt), EndWord(clip.end));
    // copyOf is an index from 0, negative when the clip is no copy; index 0 is printed as copy_of
    // 1 to match the listed numbers.
    if (clip.copyOf >= 0) std::printf(" copy_of %d", clip.copyOf + 1);
    std::string date = ClipDateText(clip.info);
    if (!date.empty()) std::printf(" date %s", date.c_str());
    // The title comes last because it may hold spaces: a reader can take the rest of the line as
    // the name.
    if (clip.titled) std::printf(" title %s", TerminalText(clip.info.GetName()).c_str());
    std::printf("\n");
  }
  if (scan.dropped > 0) std::printf("dropped %d\n", scan.dropped);
}

// Returns the members without the enclosing braces, so Recover can print them as a whole object
// and PrintApplied can add the slots and the backup to the same one.
std::string ClipsJson(const RecoveryScan& scan) {
  std::string json = "\"total_clusters\":" + std::to_string(scan.totalClusters) + ",\"clips\":[";
  for (std::size_t i = 0; i < scan.clips.size(); ++i) {
    const FoundClip& clip = scan.clips[i];
    // Only figures, the duration and fixed words pass through this buffer. The name, which comes
    // from the card, is appended to the string afterwards, so its length cannot cut the JSON
    // short.
    char figures[256];
    std::snprintf(figures, sizeof figures,
                  "{\"clip\":%zu,\"start\":%d,\"end\":%d,\"length\":%d,\"frames\":%d,\"duration\":\"%s\",\"titled\":%s,"
                  "\"certain\":%s,\"doubt\":\"%s\",\"ends\":\"%s\",",
                  i + 1, clip.start, clip.start + clip.length - 1, clip.length, clip.Frames(),
                  FormatTime(clip.Frames()).c_str(), clip.titled ? "true" : "false", clip.IsCertain() ? "true" : "false",
                  DoubtWord(clip.doubt), EndWord(clip.end));
    json += (i ? "," : "") + std::string(figures);
    json += "\"copy_of\":" + (clip.copyOf >= 0 ? std::to_string(clip.copyOf + 1) : std::string("null"));
    json += ",\"name\":" + (clip.titled ? JsonString(clip.info.GetName()) : std::string("null"));
    json += ",\"date\":" + JsonStringOrNull(ClipDateText(clip.info)) + "}";
  }
  return json + "],\"dropped\":" + std::to_string(scan.dropped);
}

// The choice of --slot (clip numbers as listed), or the default one; false (told) when it is not one.
bool ChooseSlots(const RecoverArguments& arguments, const RecoveryScan& scan, std::vector<int>& choice) {
  if (arguments.slots.empty()) {
    choice = DefaultRecoverySlots(scan);
    return true;
  }
  // Indexed by clip, holding the slot each one takes. With three clips, "--slot 2=1 --slot 0=3"
  // gives 2, NO_SLOT, 0; a clip that is not named stays out of the new directory.
  choice.assign(scan.clips.size(), NO_SLOT);
  for (const auto& [slot, number] : arguments.slots) {
    // Must come before number - 1 is used as an index; ParseSlotChoice has already refused numbers
    // below 1.
    if (number > static_cast<int>(scan.clips.size())) {
      std::fprintf(stderr, "vintrel-cli: there is no clip %d (%zu were found)\n", number, scan.clips.size());
      return false;
    }
    // Any second mention of a clip is refused, even one that repeats the same slot.
    if (choice[static_cast<std::size_t>(number - 1)] != NO_SLOT) {
      std::fprintf(stderr, "vintrel-cli: clip %d is named for two slots\n", number);
      return false;
    }
    choice[static_cast<std::size_t>(number - 1)] = slot;
  }
  // The loop notices a clip named twice but not a slot named twice, as in "2=1" and "2=3"; that is
  // left to this check of the whole choice.
  if (IsRecoveryChoiceValid(scan, choice)) return true;
  std::fprintf(stderr, "vintrel-cli: a slot is named for two clips\n");
  return false;
}

void PrintApplied(const RecoverArguments& arguments, const RecoveryScan& scan, const std::vector<int>& choice,
                  const std::string& backup) {
  if (arguments.json) {
    std::string slots;
    for (std::size_t i = 0; i < choice.size(); ++i) {
      if (choice[i] == NO_SLOT) continue;
      // The comma depends on what has been written, not on i, since the clips before this one may
      // have been skipped.
      slots += (slots.empty() ? "" : ",") + std::string("{\"slot\":") + std::to_string(choice[i]) +
               ",\"clip\":" + std::to_string(i + 1) + "}";
    }
    std::printf("{%s,\"slots\":[%s],\"backup\":%s}\n", ClipsJson(scan).c_str(), slots.c_str(), JsonString(backup).c_str());
    return;
  }
  PrintClipsText(scan);
  // Going by slot prints the lines in slot order, whereas the JSON list follows clip order. For
  // the choice 2, NO_SLOT, 0 the text has slot 0 clip 3 first, the JSON slot 2 clip 1.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    for (std::size_t i = 0; i < choice.size(); ++i) {
      if (choice[i] == slot) std::printf("slot %d clip %zu\n", slot, i + 1);
    }
  }
  std::printf("backup %s\n", TerminalText(backup).c_str());
}

// Scans first and, without --apply, stops after listing what was found. With it, the choice is
// checked, the user asked and the backup name cleared for writing before ApplyRecovery runs, so a
// refusal at any of these leaves the directory as it was.
int Recover(CliContext& context, const std::vector<std::string>& given) {
  RecoverArguments arguments;
  if (!ParseRecover(TakeYes(given, context), arguments)) return Usage(USAGE);
  CliCardSession card(context);
  // Recording has to be on before the card is opened, since VerifyWritten at the end relies on it.
  if (arguments.verify) card.RecordWrites();
  if (!card.OpenCard(false)) return 1;
  if (card.m_Session.m_Disk.m_TotalClusters == 0) {
    std::fprintf(stderr, "vintrel-cli: the card is too small to hold clips\n");
    return 1;
  }
  RecoveryScan scan;
  if (!ScanForClips(card.m_Session, scan)) return 1;
  if (!arguments.apply) {
    if (arguments.json) std::printf("{%s}\n", ClipsJson(scan).c_str());
    else PrintClipsText(scan);
    return 0;
  }
  // Finding nothing is a failure only here; a plain listing with no clips still ends with 0.
  if (scan.clips.empty()) {
    card.m_Session.ShowMessage(NOTHING_FOUND_TEXT, MsgKind::ERROR);
    return 1;
  }
  std::vector<int> choice;
  if (!ChooseSlots(arguments, scan, choice)) return 1;
  if (!AskToApplyRecovery(card.m_Session, scan, choice)) return 1;
  // A copy, because arguments keeps what was typed while this one goes through ApplyRecovery and
  // is then reported. It is empty without --backup, and then there is no given file to ask about.
  std::string backup = arguments.backup;
  if (!backup.empty() && !context.MayWrite(backup)) return 1;
  if (!ApplyRecovery(card.m_Session, scan, choice, backup)) return 1;
  PrintApplied(arguments, scan, choice, backup);
  // The result is printed before the card is read back, so a failed verification shows in the exit
  // code after the listing is already out.
  return !arguments.verify || card.VerifyWritten() ? 0 : 1;
}

CliRegistration g_Recover({"recover", USAGE,
                           "find the clips of a card whose directory is damaged; --apply lists them in a new "
                           "directory after saving the old one",
                           Recover});
}  // namespace
