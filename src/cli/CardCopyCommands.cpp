// vintrel-cli commands for whole-card copies: the card into a card file and back, and the card onto
// other cards or card images at once, each read back and compared.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "ops/CardCopy.h"
#include "cli/TerminalText.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CardFileGuard.h"

namespace {
constexpr int BAR_WIDTH = 30;
const char* COPY_USAGE = "copy-card (--to-drive N | --to-image FILE)... [--yes]";

// The image or device the open card was opened from.
std::string SourcePath(CliCardSession& card) {
  const CCardSession& session = card.m_Session;
  // With no usable selection the path is empty, and indexing the list with it is avoided.
  if (session.m_SelectedCard < 0 || session.m_SelectedCard >= static_cast<int>(session.m_CardList.size())) return {};
  // The card list counts drives one lower than DrivePath does: a listed drive 0 is DrivePath(1),
  // the same number that --to-drive 1 passes.
  return card.m_Context.DrivePath(session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)].drive + 1);
}

// One line per target, rewritten in place on a terminal; nothing when stderr is redirected.
class CTargetLines : public ICopyObserver {
public:
  void ShowTargets(const std::vector<CCopyTarget*>& targets, std::uint32_t total, bool last) override {
    if (!::isatty(STDERR_FILENO)) return;
    // Goes up one line per target so that this drawing covers the last one. It relies on the same
    // number of targets in each call; the first call has nothing above to cover.
    if (m_Drawn) std::fprintf(stderr, "\x1b[%zuA", targets.size());
    for (const CCopyTarget* target : targets) {
      // Multiplied in 64 bits, since a count of 42949673 times 100 no longer fits in 32. A total
      // of 0 counts as complete, which also avoids dividing by it.
      int percent = total ? static_cast<int>(static_cast<std::uint64_t>(target->m_Done.load()) * 100 / total) : 100;
      // A settled target gets a full bar even if it failed; the word after it tells which.
      if (target->m_Result != CopyResult::PENDING) percent = 100;
      // Rounds down, so 45 % fills 45 * 30 / 100 = 13 places and 99 % fills 29; the bar is full
      // only at 100.
      int filled = percent * BAR_WIDTH / 100;
      // The result is asked before m_Checking, so a target that has ended never still reads as
      // checking.
      const char* state = target->m_Result == CopyResult::MATCHED   ? "verified"
                          : target->m_Result != CopyResult::PENDING ? "failed"
                          : target->m_Checking                      ? "checking"
                                                                    : "writing";
      std::fprintf(stderr, "\r\x1b[2K%-20s [%s%s] %3d %% %s\n", target->Name().c_str(),
                   std::string(static_cast<std::size_t>(filled), '#').c_str(),
                   std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.').c_str(), percent, state);
    }
    std::fflush(stderr);
    m_Drawn = true;
    (void)last;
  }

private:
  bool m_Drawn = false;
};

// These words go to standard output for scripts, so changing one changes the command's interface.
// The switch has no default, which lets a compiler warn about a CopyResult added without a word.
const char* ResultWord(CopyResult result) {
  switch (result) {
    case CopyResult::MATCHED: return "verified";
    case CopyResult::OPEN_FAILED: return "cannot-open";
    case CopyResult::IN_USE: return "in-use";
    case CopyResult::SAME_AS_SOURCE: return "is-source";
    case CopyResult::TOO_SMALL: return "too-small";
    case CopyResult::WRITE_FAILED:
    case CopyResult::FILE_FAILED: return "write-error";
    case CopyResult::READ_FAILED: return "read-back-error";
    case CopyResult::MISMATCH: return "mismatch";
    case CopyResult::PENDING:
    case CopyResult::ABORTED: return "aborted";
  }
  return "aborted";
}

// stat follows links, so a link to an image file counts as one. A path that does not exist gives
// false, so --to-image does not create its target.
bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Opens one target; a target that is the source or cannot be opened is refused with the reason.
CopyTargetRequest OpenTarget(CliContext& context, const std::string& source, bool drive, const std::string& value) {
  CopyTargetRequest request;
  int number = drive ? std::atoi(value.c_str()) : 0;
  std::string path = drive ? context.DrivePath(number) : value;
  request.name = drive ? "CARD" + std::to_string(number) : TerminalText(value);
  // Starts as a failure: the refused branches and a path that is no regular file never set it, and
  // so end with an empty device.
  int opened = OPEN_NO_CARD;
  // Both refusals come before any opening, so the source is not opened a second time as a target.
  if (IsSameFile(path, source)) {
    request.refused = CopyResult::SAME_AS_SOURCE;
  } else if (!drive && BacksLoopDevice(path)) {
    // A disk is kept in the file (its file system may be mounted): it is no card image to write over.
    request.refused = CopyResult::IN_USE;
  } else if (drive) {
    opened = context.Drives().OpenDrive(number, request.device);
  } else if (IsRegularFile(path)) {
    // Only image files here: a device is a drive and goes through --to-drive and its checks.
    CardOpening opening;
    opening.cards = &context.OpenCards();
    opened = OpenCardDevice(path, true, request.device, opening);
  }
  // Only a busy target is given its reason here; other failures leave refused at its default.
  if (opened == OPEN_IN_USE) request.refused = CopyResult::IN_USE;
  if (opened != OPEN_OK) request.device.reset();
  return request;
}

// Takes the arguments in pairs and keeps their order: "--to-drive 2 --to-image a.img" gives (true,
// "2") and (false, "a.img"). On false, targets may already hold the pairs before the bad one.
bool ParseTargets(const std::vector<std::string>& arguments, std::vector<std::pair<bool, std::string>>& targets) {
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    bool drive = arguments[i] == "--to-drive";
    if ((!drive && arguments[i] != "--to-image") || i + 1 >= arguments.size()) return false;
    const std::string& value = arguments[i + 1];
    // The digits are checked separately because atoi would read 2x as 2; drive 0 is refused as
    // well.
    if (drive &&
        (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || std::atoi(value.c_str()) < 1)) {
      return false;
    }
    targets.emplace_back(drive, value);
  }
  return !targets.empty();
}

int CopyCard(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  std::vector<std::pair<bool, std::string>> wanted;
  if (!ParseTargets(arguments, wanted)) return Usage(COPY_USAGE);
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  std::string source = SourcePath(card);
  std::vector<CopyTargetRequest> targets;
  // Refused targets stay in the list and are passed on with the others, so one bad target does not
  // stop the copy to the rest.
  for (const auto& [drive, value] : wanted) targets.push_back(OpenTarget(context, source, drive, value));
  // Copied before CopyCardTo gets the requests, so the report does not depend on what it leaves in
  // them.
  std::vector<std::string> names;
  for (const CopyTargetRequest& target : targets) names.push_back(target.name);
  card.m_Host.m_Quiet = true;  // the lines per target stand for the progress bar
  CTargetLines lines;
  std::vector<CopyResult> results = CopyCardTo(card.m_Session, targets, &lines);
  if (results.empty()) return 1;
  bool all = true;
  // Results are matched to names by position. Each target gets its line even after a failure, and
  // the exit status is 0 only when all of them are verified.
  for (std::size_t i = 0; i < results.size(); ++i) {
    std::printf("%s\t%s\n", names[i].c_str(), ResultWord(results[i]));
    all = all && results[i] == CopyResult::MATCHED;
  }
  return all ? 0 : 1;
}

int SaveCardFile(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 1) return Usage("save-card FILE [--yes]");
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  const std::string& path = arguments[0];
  // Asked once the card is open, so nobody is asked about replacing a file when there is no card
  // to save.
  if (!context.MayWrite(path)) return 1;
  return SaveCard(card.m_Session, path) ? 0 : 1;
}

int RestoreCardFile(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 1) return Usage("restore-card FILE [--yes]");
  CliCardSession card(context);
  // The card is about to be written over, so it needs no valid directory, unlike the source of a
  // save or copy.
  if (!card.OpenCard(false)) return 1;
  return RestoreCard(card.m_Session, arguments[0]) ? 0 : 1;
}

CliRegistration g_SaveCard({"save-card", "save-card FILE [--yes]",
                            "save the card's directory, clock and clips into a card file", SaveCardFile});
CliRegistration g_RestoreCard({"restore-card", "restore-card FILE [--yes]",
                               "write a card file onto the card, clips placed from cluster 0 (asks unless --yes)",
                               RestoreCardFile});
CliRegistration g_CopyCard({"copy-card", COPY_USAGE,
                            "copy the card onto other cards or card images at once, each read back and compared",
                            CopyCard});
}  // namespace
