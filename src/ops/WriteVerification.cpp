/*
 * Checks a card by reading it again after the cache is dropped, in two ways: VerifyWrites compares
 * CRCs with those a ledger noted, and VerifySlot compares a clip's frames byte for byte with its
 * source file. Both stop at the first difference, which ReportDifference turns into a place on the
 * card, and both run inside a CCheckProgress so that Abort works. The offset VerifyWrites hands
 * out is what RemoveUnverifiedClips needs to find the clips to drop.
 */
#include "ops/WriteVerification.h"

#include <cstring>
#include <vector>

#include "app/Crc32.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/CardLayout.h"
#include "ops/CCardSession.h"
#include "ops/CWriteLedger.h"
#include "ops/ClipOpening.h"
#include "ops/ClipReading.h"
#include "ops/CompactionResume.h"
#include "ops/ReadBack.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"

namespace {
const std::uint64_t BLANK_FRAME_OFFSET = ClusterOffset(-1);

// Names the place of a byte offset the way the user knows the card: its directory, a clock record
// (as dial time) or a cluster (-1 is the blank frame).
void ReportDifference(CCardSession& session, std::uint64_t offset) {
  if (offset < CLOCK_AREA_OFFSET) {
    session.ShowMessage(DIRECTORY_DIFFERS_TEXT, MsgKind::ERROR);
  } else if (offset < BLANK_FRAME_OFFSET) {
    int record = static_cast<int>((offset - CLOCK_AREA_OFFSET) / CLOCK_RECORD_SIZE);
    // Record 3725, for example, is told as 1, 2 and 5: 3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 =
    // 5.
    session.ShowFormatted(CLOCK_RECORD_DIFFERS_TEXT, MsgKind::ERROR, record / 3600, record / 60 % 60, record % 60);
  } else {
    std::int64_t cluster = (static_cast<std::int64_t>(offset) - static_cast<std::int64_t>(DATA_AREA_OFFSET)) /
                           static_cast<std::int64_t>(CLUSTER_SIZE);
    // Division truncates toward zero, so an offset one byte short of the data area would come out
    // as cluster 0 without this.
    if (offset < DATA_AREA_OFFSET) cluster = -1;
    session.ShowFormatted(CLUSTER_DIFFERS_TEXT, MsgKind::ERROR, static_cast<int>(cluster));
  }
}

// The long-operation frame around a check: false when it was aborted.
class CCheckProgress {
public:
  CCheckProgress(CCardSession& session, std::size_t total) : m_Session(session) {
    session.BeginOperation(static_cast<std::uint32_t>(total));
  }
  // Ending the operation in the destructor covers the early returns and the break in both checks.
  ~CCheckProgress() {
    m_Session.EndOperation();
  }
  // False (told) when Abort was pressed.
  bool Step(std::uint32_t position) {
    m_Session.SetProgress(position);
    if (!m_Session.PumpMessages()) return true;
    m_Session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
    return false;
  }

private:
  CCardSession& m_Session;
};
}  // namespace

bool VerifyWrites(CCardSession& session, const CWriteLedger& ledger, std::uint64_t* differsAt) {
  IBlockDevice* device = ledger.Device();
  // Flush comes before DropCache: data still waiting to be written must reach the card first, or
  // the comparison would say nothing about the medium.
  if (!device || !device->Flush() || !device->DropCache()) {
    session.ShowMessage(READ_ERROR_TEXT, MsgKind::ERROR);
    return false;
  }
  bool same = true;
  {
    CCheckProgress progress(session, ledger.Writes().size());
    std::vector<std::uint8_t> buffer;
    std::uint32_t position = 0;
    for (const auto& [offset, written] : ledger.Writes()) {
      buffer.resize(written.size);
      int error = 0;
      if (!ReadWhole(*device, offset, buffer.data(), buffer.size(), error)) {
        session.ShowMessage(READ_ERROR_TEXT, MsgKind::ERROR);
        return false;
      }
      if (Crc32(buffer.data(), buffer.size()) != written.crc) {
        ReportDifference(session, offset);
        // This is the start of the differing unit, not the exact byte. It stays unset after a read
        // error or an abort, which return false too.
        if (differsAt) *differsAt = offset;
        same = false;
        break;
      }
      if (!progress.Step(++position)) return false;
    }
  }
  if (same) session.ShowMessage(WRITE_VERIFIED_TEXT, MsgKind::INFORMATION);
  return same;
}

bool VerifySlot(CCardSession& session, int slot, CDvSource& source) {
  CDisk& disk = session.m_Disk;
  if (!session.IsSlotUsed(slot) || !source.IsOpen()) return false;
  const SlotInfo info = disk.m_Slots[static_cast<std::size_t>(slot)];
  // The length counts the title frame: a slot of 251 clusters needs a source of 250 frames.
  if (info.length - 1 != source.GetFrameCount()) {
    session.ShowFormatted(FRAME_COUNT_DIFFERS_TEXT, MsgKind::ERROR, slot, info.length - 1, source.GetFrameCount());
    return false;
  }
  if (!disk.DropCache()) return session.ReportCardFailure();
  {
    CCheckProgress progress(session, static_cast<std::size_t>(info.length));
    std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
    std::vector<std::uint8_t> frame(CLUSTER_SIZE);
    // The clip's first cluster is the title frame, so with start 100 and length 4, clusters 101 to
    // 103 are matched with source frames 0 to 2.
    for (std::int32_t j = 1; j < info.length; ++j) {
      if (!disk.ReadCluster(info.start + j, cluster.data())) return session.ReportCardFailure();
      if (!source.ReadFrame(j - 1, frame.data())) {
        session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);  // the file, not the card
        return false;
      }
      // Only the frame's own bytes count; whatever the cluster holds beyond FRAME_SIZE is ignored.
      if (std::memcmp(frame.data(), cluster.data(), FRAME_SIZE) != 0) {
        ReportDifference(session, ClusterOffset(static_cast<std::int64_t>(info.start) + j));
        return false;
      }
      if (!progress.Step(static_cast<std::uint32_t>(j))) return false;
    }
  }
  // A clip an interrupted move had put at risk is whole after all.
  if (slot == session.AtRiskSlot()) ForgetInterruptedMove(session);
  session.ShowFormatted(SLOT_MATCHES_TEXT, MsgKind::INFORMATION, slot);
  return true;
}

void OfferAtRiskCheck(CCardSession& session) {
  int slot = session.AtRiskSlot();
  if (slot < 0 || session.m_Busy) return;
  if (session.ShowFormatted(CHECK_AT_RISK_TEXT, MsgKind::QUESTION_DEFAULT_NO, slot) != ID_YES) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::OPEN_CLIP, path)) return;
  CDvSource source(session.Files(), session.Services().aviReaders);
  if (source.Open(path, !IsAviPath(path)) != 0) {
    session.ShowMessageWith(CANT_OPEN_FILE_TEXT, path, MsgKind::ERROR);
    return;
  }
  VerifySlot(session, slot, source);
  // Refreshed whatever the outcome, since a match may have ended the slot's at-risk state.
  session.Host().UpdateSlotLabel(slot);
  session.Host().UpdateControls();
}

void RemoveUnverifiedClips(CCardSession& session, int slot, std::uint64_t differsAt) {
  CDisk& disk = session.m_Disk;
  if (!session.IsCardReady()) return;
  for (int other = 0; other < static_cast<int>(disk.m_Slots.size()); ++other) {
    const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(other)];
    // The range is half open: a clip with start 10 and length 5 holds clusters 10 to 14, and an
    // offset at cluster 15 is outside it.
    bool holds = info.length != 0 && differsAt >= ClusterOffset(info.start) &&
                 differsAt < ClusterOffset(static_cast<std::int64_t>(info.start) + info.length);
    if (other != slot && !holds) continue;
    // The removal is told only when the slot was in use and clearing it succeeded.
    if (!session.IsSlotUsed(other) || !ClearSlotOnCard(session, other)) continue;
    session.ShowFormatted(UNVERIFIED_REMOVED_TEXT, MsgKind::ERROR, other);
  }
}
