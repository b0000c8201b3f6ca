// vintrel-cli commands about the clips on the card: writing a clip file into a slot, reading one back,
// deleting, moving and the Loop flag.
#include <cstdio>
#include <string>
#include <vector>

#include "app/TextIds.h"
#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliConversion.h"
#include "cli/CliHost.h"
#include "cli/TerminalText.h"
#include "ops/ClipOpening.h"
#include "ops/ClipReading.h"
#include "ops/ClipWriting.h"
#include "ops/CServices.h"
#include "ops/SlotViews.h"
#include "ops/WriteVerification.h"
#include "video/DvFrame.h"

namespace {
const char* const WRITE_USAGE =
    "write-clip SLOT FILE [--convert OUT.dv [--aspect 4:3|16:9] [--fill] [--audio-stream N]] [--verify] [--yes]";

// importOptions is kept apart from import because the options alone, once filled with defaults,
// cannot tell whether the user gave one.
struct WriteClipArguments {
  std::vector<std::string> words;  // SLOT FILE
  std::string convert;
  VideoImportOptions import;
  bool importOptions = false;
};

// A negative result from ParseImportOption ends the parse, a positive one means the option was
// taken, and zero leaves the word to this function. A trailing --convert without a value counts as
// a plain word: "3 a.dv --convert" gives three words and so the usage text.
bool ParseWriteClip(const std::vector<std::string>& arguments, WriteClipArguments& parsed) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    int import = ParseImportOption(arguments, i, parsed.import);
    if (import < 0) return false;
    if (import > 0) parsed.importOptions = true;
    else if (arguments[i] == "--convert" && i + 1 < arguments.size()) parsed.convert = arguments[++i];
    else parsed.words.push_back(arguments[i]);
  }
  // Import options need a conversion to act on: "3 a.avi --fill" has its two words but is refused
  // without --convert.
  return parsed.words.size() == 2 && (!parsed.convert.empty() || !parsed.importOptions);
}

// The general flags are taken out before ParseWriteClip, which would otherwise count them as
// words. Arguments are checked before the card is opened, so a mistyped command never reaches it.
int WriteClip(CliContext& context, const std::vector<std::string>& given) {
  int slot = 0;
  WriteClipArguments arguments;
  std::vector<std::string> words = TakeYes(given, context);
  bool verify = TakeFlag(words, "--verify");
  if (!ParseWriteClip(words, arguments)) return Usage(WRITE_USAGE);
  if (!ParseSlot(arguments.words[0], 0, slot)) return 2;
  CliCardSession card(context);
  if (verify) card.RecordWrites();
  if (!card.OpenCard(true)) return 1;
  CCardSession& session = card.m_Session;
  // LoadClip takes no path or options of its own; both have to be in the session before it runs.
  session.m_ClipPath = arguments.words[1];
  session.m_ImportOptions = arguments.import;
  if (!arguments.convert.empty() && RefuseEmptySource(arguments.words[1])) return 1;
  // Without --convert a type-2 AVI is written as it is and another video file is refused; with it
  // either is converted to OUT.dv first, and that file is written, unless it cannot fit into the slot.
  PresetConversion(context, card.m_Host, arguments.convert);
  DeclineConversionWithoutRoom(context);
  card.m_Host.m_SelectedSlot = slot;
  LoadClip(session);
  // After a conversion the session's path is OUT.dv. A converted video file is open by then, but a
  // converted type-2 AVI is not, so a second LoadClip opens the result.
  bool convertedAvi = !arguments.convert.empty() && session.m_ClipPath == arguments.convert;
  if (convertedAvi && !session.m_Clip.IsOpen()) LoadClip(session);
  if (!session.m_Clip.IsOpen()) {
    TellHowToConvert(context, arguments.words[1]);
    return 1;
  }
  // Cleared so that a message from loading cannot be taken for the outcome of the write.
  context.lastMessageId = 0;
  // With --verify the write is completed once the card has returned what it was given.
  if (verify) context.heldMessage = WRITE_COMPLETED_TEXT;
  OnWriteClip(card.m_Session);
  // The last message is the only sign of success used here. It must be recorded even while it is
  // held for --verify, or a good write would end as a failure before the comparison.
  if (context.lastMessageId != WRITE_COMPLETED_TEXT) return 1;
  if (!verify) return 0;
  std::uint64_t differsAt = 0;
  if (card.VerifyWritten(&differsAt)) {
    context.ReleaseHeld();
    return 0;
  }
  // The completion message is not released here, and the exit code is 1 whatever the removal
  // achieves.
  RemoveUnverifiedClips(session, slot, differsAt);
  return 1;
}

// The frames of a slot's clip against a clip file, read from the card itself.
int VerifyClip(CliContext& context, const std::vector<std::string>& arguments) {
  int slot = 0;
  if (arguments.size() != 2) return Usage("verify SLOT FILE");
  if (!ParseSlot(arguments[0], 0, slot)) return 2;
  CliCardSession card(context);
  if (!card.OpenCardWithClip(slot)) return 1;
  CDvSource source(context.Files(), context.Services().aviReaders);
  // The second argument is true for a name that IsAviPath does not accept, so the name and not the
  // content decides how the file is opened.
  if (source.Open(arguments[1], !IsAviPath(arguments[1])) != 0) {
    std::fprintf(stderr, "vintrel-cli: cannot open '%s' as a clip\n", TerminalText(arguments[1]).c_str());
    return 1;
  }
  return VerifySlot(card.m_Session, slot, source) ? 0 : 1;
}

int ReadClip(CliContext& context, const std::vector<std::string>& given) {
  int slot = 0;
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 2) return Usage("read-clip SLOT FILE [--yes]");
  if (!ParseSlot(arguments[0], 0, slot)) return 2;
  CliCardSession card(context);
  if (!card.OpenCardWithClip(slot)) return 1;
  card.m_Host.m_SelectedSlot = slot;
  // Answers the save dialog; with an empty queue the host would cancel it and nothing would be
  // read.
  card.m_Host.m_Files.push_back(arguments[1]);
  OnReadClip(card.m_Session);
  // Only a completed read makes the file the current clip.
  return card.m_Session.m_ClipPath == arguments[1] ? 0 : 1;
}

// Success is judged by the slot being empty afterwards. A No that leaves the clip in place gives
// 1, while a slot still empty after the call gives 0.
int DeleteClip(CliContext& context, const std::vector<std::string>& given) {
  int slot = 0;
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 1) return Usage("delete SLOT [--yes]");
  if (!ParseSlot(arguments[0], 0, slot)) return 2;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  card.m_Host.m_SelectedSlot = slot;
  OnDeleteClip(card.m_Session);
  return card.m_Session.IsSlotUsed(slot) ? 1 : 0;
}

int MoveClip(CliContext& context, const std::vector<std::string>& arguments) {
  int source = 0;
  int target = 0;
  if (arguments.size() != 2) return Usage("move SOURCE TARGET");
  // The lower bound is 1, so slot 0, which the write and read commands accept, is refused here.
  if (!ParseSlot(arguments[0], 1, source) || !ParseSlot(arguments[1], 1, target)) return 2;
  if (source == target) {
    std::fprintf(stderr, "vintrel-cli: SOURCE and TARGET must differ\n");
    return 2;
  }
  CliCardSession card(context);
  if (!card.OpenCardWithClip(source)) return 1;
  // Only the source has to hold a clip; a used target is swapped. The 0 below means that the move
  // has run: RunCli turns a reported error into exit code 1.
  MoveSlot(card.m_Session, source, target);
  return 0;
}

int SetLoop(CliContext& context, const std::vector<std::string>& arguments) {
  int slot = 0;
  if (arguments.size() != 2 || (arguments[1] != "on" && arguments[1] != "off")) return Usage("loop SLOT on|off");
  if (!ParseSlot(arguments[0], 1, slot)) return 2;
  CliCardSession card(context);
  if (!card.OpenCardWithClip(slot)) return 1;
  bool on = arguments[1] == "on";
  card.m_Host.m_SelectedSlot = slot;
  OnLoopToggled(card.m_Session, on);
  // The slot table is checked instead of a return value: "loop 3 on" succeeds when entry 3 has
  // loop equal to 1.
  return card.m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].loop == (on ? 1 : 0) ? 0 : 1;
}

// Nothing calls these objects by name. Their construction at program start ties each command word
// to its function.
CliRegistration g_WriteClip({"write-clip", WRITE_USAGE,
                             "write a clip file into a slot (0-8); replacing a clip asks; --convert converts a "
                             "type-2 AVI or other video file to OUT.dv first; --verify reads it back",
                             WriteClip});
CliRegistration g_Verify({"verify", "verify SLOT FILE", "compare the frames of a slot's clip with a clip file",
                          VerifyClip});
CliRegistration g_ReadClip({"read-clip", "read-clip SLOT FILE [--yes]",
                            "save a slot's clip as a raw DV file; replacing a file asks", ReadClip});
CliRegistration g_Delete({"delete", "delete SLOT [--yes]", "empty a slot (asks unless --yes)", DeleteClip});
CliRegistration g_Move({"move", "move SOURCE TARGET", "move a clip to another slot (1-8), swapping", MoveClip});
CliRegistration g_Loop({"loop", "loop SLOT on|off", "set a clip slot's Loop flag", SetLoop});
}  // namespace
