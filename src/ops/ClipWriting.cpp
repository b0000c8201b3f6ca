#include "ops/ClipWriting.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/CompactionMove.h"
#include "ops/CompactionResume.h"
#include "ops/ClipPlacement.h"
#include "ops/ClipReading.h"
#include "ops/TitleFrame.h"
#include "video/DvFrame.h"

namespace {
int ChooseSlot(CCardSession& session) {
  int selected = session.Host().GetSelectedSlot();
  if (selected >= 0 && selected < SLOT_COUNT) return selected;
  // The clock background is never chosen by itself.
  for (int slot = 1; slot < SLOT_COUNT; ++slot) {
    if (!session.IsSlotUsed(slot)) return slot;
  }
  return -1;
}

// The clusters a clip may take at slot: the free ones and those of the clip it replaces.
std::int64_t AvailableClusters(CCardSession& session, int slot) {
  std::int64_t available = session.m_Disk.m_FreeClusters;
  if (session.IsSlotUsed(slot)) available += session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].length;
  return std::min<std::int64_t>(available, MAX_CLIP_CLUSTERS);
}

bool HasRoom(CCardSession& session, int slot, std::int64_t need) { return need <= AvailableClusters(session, slot); }

bool ConfirmReplace(CCardSession& session, int slot) {
  const CTexts& texts = session.Texts();
  std::string question = slot == 0 ? texts.LoadText(REPLACE_BACKGROUND_TEXT) : texts.FormatText(REPLACE_CLIP_TEXT, slot);
  int textId = slot == 0 ? REPLACE_BACKGROUND_TEXT : REPLACE_CLIP_TEXT;
  return session.ShowMessageText(textId, question, MsgKind::QUESTION_DEFAULT_NO) == ID_YES;
}

// Compacts every clip towards cluster 0, committing each moved clip. False when a transfer failed
// or Abort was pressed; the clips moved so far stay moved.
bool Defragment(CCardSession& session, const std::vector<ClipRun>& runs) {
  session.Log().LogMessage("do defrag...");
  CDisk& disk = session.m_Disk;
  session.BeginOperation(static_cast<std::uint32_t>(disk.m_TotalClusters) + 1, CLUSTER_SIZE);
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
  std::uint32_t moved = 0;
  bool done = true;
  for (const ClipMove& move : PlanCompaction(runs)) {
    if (!MoveClipJournaled(session, BeginMoveJournal(session, move), false, buffer.data(), moved)) session.RequestAbort();
    if (session.m_Abort) {
      done = false;
      break;
    }
  }
  session.EndOperation();
  return done;
}

std::vector<ClipRun> SortedRunList(CCardSession& session) {
  CDisk& disk = session.m_Disk;
  std::vector<ClipRun> runs = BuildRunList(disk.m_Slots);
  SortRuns(runs);
  session.Log().LogMessage("fragmentation report:");
  for (const ClipRun& run : runs) {
    session.Log().LogMessage("file: %d at cluster: %d len: %d", run.slot, run.start, run.length);
  }
  AppendEndMarker(runs, disk.m_TotalClusters);
  return runs;
}

// The first cluster of the new clip, or -1 when a defragmentation failed or was aborted.
std::int32_t FindPlace(CCardSession& session, std::int32_t need) {
  CDisk& disk = session.m_Disk;
  // One compaction leaves all free space in one run, which the room check has shown to be enough;
  // the second round only guards against a slot table that says otherwise.
  for (int round = 0; round < 2; ++round) {
    if (BuildRunList(disk.m_Slots).empty()) return 0;
    std::vector<ClipRun> runs = SortedRunList(session);
    std::int32_t first = FindFirstFit(runs, need);
    if (first >= 0) {
      session.Log().LogMessage("free chunk found at cluster: %d", first);
      return first;
    }
    if (round == 0 && !Defragment(session, runs)) return -1;
  }
  return -1;
}

ClipInfo MakeClipInfo(IFiles& files, const std::string& clipPath) {
  ClipInfo info;
  info.magic = CLIP_INFO_MAGIC;
  info.SetName(std::filesystem::path(clipPath).stem().string());
  int year = 0;
  int month = 0;
  int day = 0;
  if (files.GetModificationDate(clipPath, year, month, day)) {
    info.year = static_cast<std::uint16_t>(year);
    info.month = static_cast<std::uint16_t>(month);
    info.day = static_cast<std::uint16_t>(day);
  }
  return info;
}

// Frames 0 .. need - 2 into clusters first + 1 onwards. False when failed or aborted.
bool CopyFrames(CCardSession& session, std::int32_t first, std::int32_t need) {
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0);  // data clusters end in zeros
  for (std::int32_t j = 1; j < need; ++j) {
    session.Log().LogMessage("trying to read frame %d", j);
    if (!session.m_Clip.ReadFrame(j - 1, buffer.data())) {
      session.RequestAbort();
      return false;
    }
    if (session.PumpMessages()) return false;
    if (!session.m_Disk.WriteCluster(first + j, buffer.data())) {
      session.ReportCardFailure();
      session.RequestAbort();
      return false;
    }
    session.SetProgress(static_cast<std::uint32_t>(j));
    if (session.PumpMessages()) return false;
  }
  return true;
}

// The title frame is built, then the directory takes the new clip. False when the directory write
// failed: the slot is emptied again, as it is on the card.
bool CommitClip(CCardSession& session, int slot, std::int32_t first, std::int32_t need) {
  CDisk& disk = session.m_Disk;
  SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
  info.start = first;
  info.length = need;
  info.info = MakeClipInfo(session.Files(), session.m_ClipPath);
  // The title cluster is still free space here; written after the directory, a power cut between
  // the two would list the clip under whatever that cluster held before (another clip's name).
  // For the same reason a title that cannot be drawn is replaced by the plain middle frame, and a
  // title that cannot be written keeps the clip off the directory.
  TitleResult title = RenderTitleFrame(session, slot);
  if (title == TitleResult::NOT_BUILT) title = WriteUntitledFrame(session, slot);
  bool listed = title == TitleResult::WRITTEN && disk.WriteFAT();
  if (!listed) {
    if (title == TitleResult::WRITTEN) session.ReportCardFailure();  // the directory's write
    disk.ClearSlot(slot);
    disk.UpdateFree();
    session.RequestAbort();
    return false;
  }
  session.SetProgress(static_cast<std::uint32_t>(need + 1));
  session.Host().UpdateThumbnail(slot);
  session.Host().ScrollToSlot(slot);
  return true;
}

bool WriteClipAt(CCardSession& session, int slot, std::int32_t first, std::int32_t need, bool announce) {
  session.BeginOperation(static_cast<std::uint32_t>(need + 1), CLUSTER_SIZE);
  bool done = CopyFrames(session, first, need) && CommitClip(session, slot, first, need);
  session.SetProgress(static_cast<std::uint32_t>(need + 1));
  if (announce || !done) {
    session.ShowMessage(done ? WRITE_COMPLETED_TEXT : OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  }
  session.EndOperation();
  return done;
}
}  // namespace

std::int64_t RoomForClip(CCardSession& session) {
  if (!session.IsCardReady() || session.m_Disk.m_Slots.size() != SLOT_COUNT) return -1;
  int slot = ChooseSlot(session);
  return slot < 0 ? -1 : std::max<std::int64_t>(0, AvailableClusters(session, slot) - 1);
}

void OnWriteClip(CCardSession& session) {
  CDisk& disk = session.m_Disk;
  if (!session.IsCardReady() || disk.m_Slots.size() != SLOT_COUNT || !session.m_Clip.IsOpen()) return;
  int slot = ChooseSlot(session);
  if (slot < 0) {
    session.ShowMessage(NO_FREE_SLOT_TEXT, MsgKind::INFORMATION);
    return;
  }
  WriteClipToSlot(session, slot, true);
}

bool WriteClipToSlot(CCardSession& session, int slot, bool announce) {
  if (!session.IsCardReady() || session.m_Disk.m_Slots.size() != SLOT_COUNT || !session.m_Clip.IsOpen()) return false;
  std::int64_t need = static_cast<std::int64_t>(session.m_Clip.GetFrameCount()) + 1;
  if (!HasRoom(session, slot, need)) {
    session.ShowMessage(NOT_ENOUGH_ROOM_TEXT, MsgKind::ERROR);
    return false;
  }
  // A move cut off earlier must be finished before any clip moves again (unless its clip is the one
  // being replaced: deleting it ends that move).
  if (slot != session.AtRiskSlot() && !SettleInterruptedMove(session)) return false;
  if (session.IsSlotUsed(slot)) {
    if (!ConfirmReplace(session, slot)) return false;
    // Writing over clusters the card's directory still gives to the old clip would corrupt it.
    if (!ClearSlotOnCard(session, slot)) {
      session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
      return false;
    }
  }
  session.Log().LogMessage("writing file %d, : %d clusters", slot, static_cast<int>(need));
  std::int32_t first = FindPlace(session, static_cast<std::int32_t>(need));
  if (first < 0) {
    // The compaction before the write was aborted or failed: said as every other abort is.
    session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
    return false;
  }
  return WriteClipAt(session, slot, first, static_cast<std::int32_t>(need), announce);
}
