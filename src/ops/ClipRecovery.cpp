/*
 * Turns the result of a card scan into a new directory. The scan runs in short steps between
 * window events; clips whose picture casts doubt on their length are then shortened in place. The
 * found clips and the slots chosen for them travel as two parallel lists, matched by index,
 * through the choice, its check, the question and the new slot table. Applying the choice saves
 * the old directory first, then replaces the slot table, writes it and reads it back. Other
 * functions here put found clips into words for messages.
 */
#include "ops/ClipRecovery.h"

#include <algorithm>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/CardDiscovery.h"
#include "ops/DirectoryBackupFile.h"
#include "ops/SlotViews.h"
#include "ops/TitleLength.h"
#include "video/IFrameCodec.h"

namespace {
// Long enough per step that the window's events are served a few times a second, no longer.
constexpr std::chrono::milliseconds SCAN_STEP{50};
constexpr int FIRST_CLIP_SLOT = 1;

// One line per clip, with no line break at the end. With listedOnly, a clip that has no entry in
// slots, or has NO_SLOT, is skipped; otherwise slots is not looked at, so the format question can
// pass an empty list.
std::string ClipLines(const CTexts& texts, const RecoveryScan& scan, const std::vector<int>& slots, bool listedOnly) {
  std::string lines;
  for (std::size_t i = 0; i < scan.clips.size(); ++i) {
    if (listedOnly && (i >= slots.size() || slots[i] == NO_SLOT)) continue;
    lines += (lines.empty() ? "" : "\n") + DescribeFoundClip(texts, scan.clips[i]);
  }
  return lines;
}

// A clip whose title frame shows an earlier frame than its middle one: the length the title was
// drawn for. False when stopped.
bool ShortenToTitle(CCardSession& session, FoundClip& clip) {
  CServices& services = session.Services();
  std::int32_t length = FindTitledLength(session.m_Disk, *services.codec, *services.painter, clip,
                                         [&session] { return session.PumpMessages(); });
  session.ReportCardFailure();
  if (session.m_Abort) return false;
  // A length of 0 leaves the clip and its doubt unchanged. Otherwise the three fields change
  // together, and the new doubt keeps a second pass from shortening the clip again.
  if (length > 0) {
    session.Log().LogMessage("recovery scan: the clip at cluster %d shortened from %d to %d clusters", clip.start,
                             clip.length, length);
    clip.length = length;
    clip.end = ClipEnd::TITLE;
    clip.doubt = ClipDoubt::SHORTENED;
  }
  return true;
}

// Ends at the first clip where the user stops it; clips shortened before that stay shortened, and
// a later call goes on with those still marked PICTURE.
bool ShortenEach(CCardSession& session, RecoveryScan& scan) {
  for (FoundClip& clip : scan.clips) {
    if (clip.doubt == ClipDoubt::PICTURE && !ShortenToTitle(session, clip)) return false;
  }
  return true;
}
}  // namespace

bool ScanForClips(CCardSession& session, RecoveryScan& scan) {
  CRecoveryScanner scanner(session.m_Disk, *session.Services().codec, session.Log());
  return ScanForClips(session, scanner, scan);
}

bool ScanForClips(CCardSession& session, CRecoveryScanner& scanner, RecoveryScan& scan) {
  session.BeginOperation(static_cast<std::uint32_t>(scanner.Total()));
  session.SetProgress(static_cast<std::uint32_t>(scanner.Position()));
  bool stopped = false;
  while (scanner.Step(SCAN_STEP)) {
    session.SetProgress(static_cast<std::uint32_t>(scanner.Position()));
    if (session.PumpMessages()) {
      stopped = true;
      break;
    }
  }
  // Finish is skipped after a stop, so scan is not filled from a partial pass.
  bool found = !stopped && scanner.Finish(scan);
  if (scanner.Failed()) session.ReportCardFailure();
  // Shortening runs before EndOperation because it relies on the same PumpMessages and abort state
  // as the scan.
  if (found && !ShortenEach(session, scan)) stopped = true;
  found = found && !stopped;
  session.EndOperation();
  if (stopped) session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  // The log shows -1 clips for a scan without a usable result, which sets it apart from a finished
  // scan that found 0.
  session.Log().LogMessage("recovery scan: %d clusters, %d clips, %d", scanner.Total(),
                           found ? static_cast<int>(scan.clips.size()) : -1, stopped ? 1 : 0);
  return found;
}

bool ShortenToTitles(CCardSession& session, RecoveryScan& scan) {
  bool any = std::any_of(scan.clips.begin(), scan.clips.end(),
                         [](const FoundClip& clip) { return clip.doubt == ClipDoubt::PICTURE; });
  if (!any) return true;
  session.BeginOperation(0);
  bool done = ShortenEach(session, scan);
  session.EndOperation();
  if (!done) session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  return done;
}

bool ReadFoundThumbnail(CCardSession& session, const FoundClip& clip, CPicture& thumbnail) {
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  if (!session.m_Disk.ReadCluster(clip.start, cluster.data())) return session.ReportCardFailure();
  // Halving takes a width of 720 through 360 and 180 to 90. thumbnail is assigned last, so a
  // failure leaves the caller's picture untouched.
  CPicture picture;
  picture.Create(DV_WIDTH, DV_HEIGHT);
  if (session.Services().codec->DecodeDvFrame(cluster.data(), picture.GetBits()) != MEDIA_DONE) return false;
  while (picture.GetWidth() > THUMBNAIL_WIDTH) picture.Halve();
  thumbnail = std::move(picture);
  return true;
}

std::vector<int> DefaultRecoverySlots(const RecoveryScan& scan) {
  std::vector<int> slots(scan.clips.size(), NO_SLOT);
  int next = FIRST_CLIP_SLOT;
  for (std::size_t i = 0; i < scan.clips.size() && next < SLOT_COUNT; ++i) {
    // With three clips, the second a copy of the first, the result is 1, NO_SLOT, 2. Once slot 8
    // is given out, the remaining clips keep NO_SLOT.
    if (scan.clips[i].copyOf < 0) slots[i] = next++;
  }
  return slots;
}

bool IsRecoveryChoiceValid(const RecoveryScan& scan, const std::vector<int>& slots) {
  if (slots.size() != scan.clips.size()) return false;
  bool used[SLOT_COUNT] = {};
  bool any = false;
  for (int slot : slots) {
    // Must come before the range test, which would reject NO_SLOT as negative. NO_SLOT may repeat,
    // but a list of nothing else fails through any.
    if (slot == NO_SLOT) continue;
    if (slot < 0 || slot >= SLOT_COUNT || used[slot]) return false;
    used[slot] = any = true;
  }
  return any;
}

std::vector<SlotInfo> RecoveredSlotTable(const RecoveryScan& scan, const std::vector<int>& slots) {
  // Begins with every slot empty, so clips the old directory listed are gone from the new one
  // unless they are chosen here.
  std::vector<SlotInfo> table(SLOT_COUNT);
  for (std::size_t i = 0; i < scan.clips.size() && i < slots.size(); ++i) {
    if (slots[i] < 0 || slots[i] >= SLOT_COUNT) continue;
    SlotInfo& info = table[static_cast<std::size_t>(slots[i])];
    info.start = scan.clips[i].start;
    info.length = scan.clips[i].length;
    info.info = scan.clips[i].info;
  }
  return table;
}

bool AskToApplyRecovery(CCardSession& session, const RecoveryScan& scan, const std::vector<int>& slots) {
  const CTexts& texts = session.Texts();
  std::string text = texts.FormatText(APPLY_QUESTION_TEXT, ClipLines(texts, scan, slots, true).c_str());
  return session.ShowMessageText(APPLY_QUESTION_TEXT, text, MsgKind::QUESTION_DEFAULT_NO) == ID_YES;
}

bool ApplyRecovery(CCardSession& session, const RecoveryScan& scan, const std::vector<int>& slots,
                   std::string& backupPath) {
  CDisk& disk = session.m_Disk;
  // A different cluster total means the open card is not the one scanned, and the found positions
  // would not apply to it.
  if (!disk.m_Open || session.m_Busy || disk.m_TotalClusters != scan.totalClusters ||
      !IsRecoveryChoiceValid(scan, slots)) {
    return false;
  }
  // Undoing the recovery needs the sector as it was: nothing is written without it.
  if (!SaveDirectoryBackup(session, backupPath)) return false;
  disk.m_Slots = RecoveredSlotTable(scan, slots);
  disk.m_DirectoryValid = true;
  disk.UpdateFree();
  bool written = (disk.WriteFAT() && disk.Flush()) || session.ReportCardFailure();
  session.Log().LogMessage("recovered directory written: %d", written ? 1 : 0);
  if (!written) {
    // The error has been shown; rereading shows what the card really holds now.
    DiscoverCards(session, true);
    return false;
  }
  if (!disk.ReadFAT()) session.ReportCardFailure();
  FillClipList(session);
  session.Host().UpdateControls();
  int listed = static_cast<int>(std::count_if(slots.begin(), slots.end(), [](int slot) { return slot != NO_SLOT; }));
  session.ShowFormatted(APPLIED_TEXT, MsgKind::INFORMATION, listed, backupPath.c_str());
  return true;
}

bool AskToFormatOverClips(CCardSession& session, const RecoveryScan& scan) {
  if (scan.clips.empty()) return true;
  const CTexts& texts = session.Texts();
  std::string text = texts.FormatText(FORMAT_OVER_CLIPS_TEXT, ClipLines(texts, scan, {}, false).c_str());
  return session.ShowMessageText(FORMAT_OVER_CLIPS_TEXT, text, MsgKind::QUESTION_DEFAULT_NO) == ID_YES;
}

std::string DescribeFoundClip(const CTexts& texts, const FoundClip& clip) {
  std::string name = clip.titled && !clip.info.GetName().empty() ? clip.info.GetName() : texts.LoadText(NO_NAME_TEXT);
  // The last cluster is inclusive: start 120 with length 101 gives 120 to 220.
  return texts.FormatText(CLIP_LINE_TEXT, name.c_str(), FormatTime(clip.Frames()).c_str(), clip.start,
                    clip.start + clip.length - 1);
}

std::string DescribeCertainty(const CTexts& texts, const RecoveryScan& scan, const FoundClip& clip) {
  switch (clip.doubt) {
    case ClipDoubt::NONE: return texts.LoadText(clip.titled ? CERTAIN_TEXT : UNTITLED_TEXT);
    case ClipDoubt::NO_TIME: return texts.LoadText(NO_TIME_TEXT);
    case ClipDoubt::PICTURE: return texts.LoadText(PICTURE_TEXT);
    case ClipDoubt::SHORTENED: return texts.LoadText(SHORTENED_TEXT);
    case ClipDoubt::COPY:
      // A COPY clip without a valid copyOf has no original to name, so it gets the text for
      // differing copies; the check also guards the index.
      if (clip.copyOf >= 0 && clip.copyOf < static_cast<int>(scan.clips.size())) {
        return texts.FormatText(COPY_OF_TEXT, scan.clips[static_cast<std::size_t>(clip.copyOf)].start);
      }
      return texts.LoadText(COPIES_DIFFER_TEXT);
  }
  return {};
}

std::string RecoverableClipsText(const CTexts& texts, std::size_t count) {
  return count == 1 ? texts.LoadText(ONE_CLIP_TEXT) : texts.FormatText(CLIPS_TEXT, static_cast<int>(count));
}
