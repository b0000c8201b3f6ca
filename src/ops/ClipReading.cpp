/*
 * Copies a clip's frames from the card into a file on disk, empties slots and swaps them. Reading
 * back has two stages: a cluster-by-cluster copy that ends done, aborted or failed, then loading
 * the finished file as the current clip. Deleting and moving change the slot table in memory first
 * and then write the directory from it. A swap also redraws the title frames, and before it
 * touches the table it must settle a compaction move that was cut off.
 */
#include "ops/ClipReading.h"

#include <cerrno>
#include <vector>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/ClipOpening.h"
#include "ops/CompactionResume.h"
#include "ops/OutputFiles.h"
#include "ops/TitleFrame.h"
#include "video/CDataFile.h"
#include "video/DvFrame.h"

namespace {
bool IsClipSlot(int slot) { return slot >= 1 && slot < SLOT_COUNT; }

void ShowCantOpen(CCardSession& session, const std::string& path) {
  session.ShowMessageWith(CANT_OPEN_FILE_TEXT, path, MsgKind::ERROR);
}

enum class CopyOutcome { DONE, ABORTED, FILE_FAILED };

// Appends clusters start + 1 .. start + length - 1 (the frames, without the title) to file; error
// receives the file's failure.
CopyOutcome CopyClipToFile(CCardSession& session, const SlotInfo& info, CDataFile& file, int& error) {
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
  try {
    // The first cluster is the title, so a clip of length 101 yields 100 frames, i running from 1
    // to 100; a length of 1 writes no frame.
    for (std::int32_t i = 1; i < info.length; ++i) {
      if (!session.m_Disk.ReadCluster(info.start + i, buffer.data())) {
        session.ReportCardFailure();
        // The abort request makes a failed read leave through the PumpMessages check below, before
        // the buffer reaches the file.
        session.RequestAbort();
      }
      if (session.PumpMessages()) return CopyOutcome::ABORTED;
      // The zero tail of the cluster is left out, so that the file holds frames end to end.
      file.Write(buffer.data(), FRAME_SIZE);
      if (session.PumpMessages()) return CopyOutcome::ABORTED;
      session.SetProgress(static_cast<std::uint32_t>(i + 1));
    }
  } catch (const CFileException& failure) {
    error = failure.GetOsError();
    return CopyOutcome::FILE_FAILED;
  }
  // Data the file system only reports at its flush (a full disk) counts as a failed write too.
  if (file.Commit()) return CopyOutcome::DONE;
  // Kept now, because the caller closes the file before it shows the message and errno may change
  // in between.
  error = errno;
  return CopyOutcome::FILE_FAILED;
}
}  // namespace

void OnReadClip(CCardSession& session) {
  int slot = session.Host().GetSelectedSlot();
  if (!session.IsSlotUsed(slot)) return;
  const SlotInfo info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  std::string path = info.info.IsValid() ? info.info.GetName() : std::string();
  if (!session.Host().PickFile(FileDialog::READ_CLIP, path)) return;

  CDataFile file(session.Files());
  if (!file.OpenFile(path, true)) {
    if (!ShowRefusedOrFull(session, path, errno)) ShowCantOpen(session, path);
    return;
  }
  session.BeginOperation(static_cast<std::uint32_t>(info.length + 1), CLUSTER_SIZE);
  int error = 0;
  CopyOutcome outcome = CopyClipToFile(session, info, file, error);
  file.Close();
  session.EndProgress();
  if (outcome != CopyOutcome::DONE) {
    session.Host().UpdateControls();
    if (outcome == CopyOutcome::FILE_FAILED) {
      if (!ShowRefusedOrFull(session, path, error)) ShowCantOpen(session, path);
    } else {
      session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
    }
    return;
  }
  // Reached after a full copy alone, so an aborted or failed one leaves the current clip path as
  // it was.
  session.m_ClipPath = path;
  LoadClip(session);
}

void OnDeleteClip(CCardSession& session) {
  int slot = session.Host().GetSelectedSlot();
  if (slot < 0 || slot >= SLOT_COUNT) return;
  DeleteSlot(session, slot, false);
}

bool DeleteSlot(CCardSession& session, int slot, bool silent) {
  if (!session.IsSlotUsed(slot)) return true;
  if (!silent) {
    const CTexts& texts = session.Texts();
    std::string question = slot == 0 ? texts.LoadText(DELETE_BACKGROUND_TEXT) : texts.FormatText(DELETE_CLIP_TEXT, slot);
    int textId = slot == 0 ? DELETE_BACKGROUND_TEXT : DELETE_CLIP_TEXT;
    if (session.ShowMessageText(textId, question, MsgKind::QUESTION_DEFAULT_NO) != ID_YES) return false;
  }
  ClearSlotOnCard(session, slot);  // a failed write has been reported; the slot table keeps the change
  return true;
}

bool ClearSlotOnCard(CCardSession& session, int slot) {
  bool atRisk = slot == session.AtRiskSlot();
  session.m_Disk.ClearSlot(slot);
  bool written = session.m_Disk.WriteFAT();
  if (!written) session.ReportCardFailure();
  // The record of a cut-off move is dropped once the directory no longer lists its clip. After a
  // failed write the card still lists it, so the record must stay.
  if (written && atRisk) ForgetInterruptedMove(session);
  session.Host().UpdateThumbnail(slot);
  session.Host().UpdateControls();
  return written;
}

void MoveSlot(CCardSession& session, int source, int target) {
  if (!IsClipSlot(source) || !IsClipSlot(target) || source == target) return;
  if (!session.IsSlotUsed(source)) return;
  SwapSlots(session, source, target);
}

bool SwapSlots(CCardSession& session, int source, int target) {
  std::vector<SlotInfo>& slots = session.m_Disk.m_Slots;
  if (source < 0 || target < 0 || source >= SLOT_COUNT || target >= SLOT_COUNT || slots.size() != SLOT_COUNT) {
    return false;
  }
  // Title frames are rewritten at the clips' first clusters, which a cut-off move may still need.
  if (!SettleInterruptedMove(session)) return false;
  // Whole entries change places, so an empty target turns the swap into a move and leaves source
  // empty.
  std::swap(slots[static_cast<std::size_t>(source)], slots[static_cast<std::size_t>(target)]);
  bool done = session.m_Disk.WriteFAT() || session.ReportCardFailure();
  // The title frame shows the slot number.
  for (int slot : {source, target}) {
    // A title that could not be built does not count as a failure here; CARD_FAILED does.
    if (session.IsSlotUsed(slot) && RenderTitleFrame(session, slot) == TitleResult::CARD_FAILED) done = false;
  }
  for (int slot : {source, target}) {
    session.Host().UpdateThumbnail(slot);
    session.Host().UpdateSlotLabel(slot);
  }
  return done;
}
