#include "ops/CompactionResume.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/Directory.h"
#include "ops/CCardSession.h"
#include "ops/CompactionMove.h"

namespace {
bool Overlap(std::int64_t start, std::int64_t length, std::int64_t otherStart, std::int64_t otherLength) {
  return start < otherStart + otherLength && otherStart < start + length;
}

bool StartsAt(const CDisk& disk, std::int32_t cluster) {
  return std::any_of(disk.m_Slots.begin(), disk.m_Slots.end(),
                     [cluster](const SlotInfo& slot) { return slot.length != 0 && slot.start == cluster; });
}

// The clips a move carries, by place (a slot number may have changed since).
std::vector<std::pair<std::int32_t, std::int32_t>> CarriedRuns(const std::vector<SlotInfo>& slots, const MoveJournal& journal) {
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  for (int slot : MovedSlots(slots, journal)) runs.emplace_back(slots[static_cast<std::size_t>(slot)].start, slots[static_cast<std::size_t>(slot)].length);
  std::sort(runs.begin(), runs.end());
  return runs;
}

// The card as it is must still hold the move as it was cut off: the clips the move carries are listed
// where they were when it began, they end where the moved range does, and the destination lies on the
// card and on no other listed clip.
bool FitsCard(const MoveJournal& journal, const CDisk& disk) {
  std::vector<SlotInfo> before;
  if (!StartsAt(disk, journal.from) || !DecodeDirectory(journal.directory.data(), disk.m_TotalClusters, before) ||
      CarriedRuns(before, journal) != CarriedRuns(disk.m_Slots, journal)) {
    return false;
  }
  if (static_cast<std::int64_t>(journal.to) + journal.length > disk.m_TotalClusters) return false;
  std::vector<int> carried = MovedSlots(disk.m_Slots, journal);
  std::int64_t end = 0;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotInfo& other = disk.m_Slots[static_cast<std::size_t>(slot)];
    if (other.length == 0) continue;
    if (std::count(carried.begin(), carried.end(), slot)) {
      end = std::max(end, static_cast<std::int64_t>(other.start) + other.length);
    } else if (Overlap(journal.to, journal.length, other.start, other.length)) {
      return false;
    }
  }
  return end == static_cast<std::int64_t>(journal.from) + journal.length;
}

// The directory the move's commit writes: the journal's with the slot at its new start.
bool IsCommitted(const MoveJournal& journal, const CDisk& disk, const std::uint8_t* current) {
  std::vector<SlotInfo> slots;
  if (!DecodeDirectory(journal.directory.data(), disk.m_TotalClusters, slots)) return false;
  for (int slot : MovedSlots(slots, journal)) slots[static_cast<std::size_t>(slot)].start -= journal.from - journal.to;
  std::uint8_t committed[SECTOR_SIZE];
  EncodeDirectory(slots, committed);
  return std::memcmp(committed, current, SECTOR_SIZE) == 0;
}

bool LoadJournal(CLog& log, IJournalStore& store, const std::string& name, MoveJournal& journal) {
  std::vector<std::uint8_t> bytes;
  if (!store.Load(name, MOVE_JOURNAL_SIZE, bytes)) return false;
  if (DecodeMoveJournal(bytes, journal) == JournalRead::OK) return true;
  log.LogMessage("move journal %s refused", name.c_str());
  return false;
}

void FinishMove(CCardSession& session, const MoveJournal& journal) {
  session.Log().LogMessage("resuming move of slot %d at cluster %d of %d", journal.slot, journal.progress,
                           journal.length);
  session.BeginOperation(static_cast<std::uint32_t>(journal.length) + 1, CLUSTER_SIZE);
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
  std::uint32_t moved = static_cast<std::uint32_t>(journal.progress);
  bool done = MoveClipJournaled(session, journal, true, buffer.data(), moved);
  session.EndOperation();
  // A failure has told the user which clip stays at risk; the journal waits for the next try.
  if (done) session.ShowFormatted(MOVE_COMPLETED_TEXT, MsgKind::INFORMATION, journal.slot);
}

// Journals of this card left by a move that never started: saved, then cut off before the card took
// the mark. Nothing had been moved yet (below progress 0 + shift only free clusters are written), so
// they can go, whichever program made them.
void RemoveUnstartedJournals(CLog& log, IJournalStore& store, const CardIdentity& identity, const std::string& keep) {
  const std::string prefix = MoveJournalPrefix(identity);
  for (const std::string& name : store.List()) {
    MoveJournal journal;
    if (name == keep || name.rfind(prefix, 0) != 0 || !LoadJournal(log, store, name, journal)) continue;
    if (journal.progress == 0 && journal.identity == identity) store.Remove(name);
  }
}

// The card's record marks the move: its journal is the one named after the card and the move.
void ResumeMarkedMove(CCardSession& session, const CardRecord& record) {
  IJournalStore& store = *session.m_Journals;
  CDisk& disk = session.m_Disk;
  MoveJournal journal;
  journal.identity = record.identity;
  journal.moveId = record.moveId;
  const std::string name = MoveJournalName(journal);
  RemoveUnstartedJournals(session.Log(), store, record.identity, name);
  bool usable = LoadJournal(session.Log(), store, name, journal) && journal.identity == record.identity &&
                journal.moveId == record.moveId && journal.sectors == disk.m_SectorCount &&
                journal.from == record.from && journal.to == record.to && journal.length == record.length;
  if (usable && FitsCard(journal, disk)) {
    FinishMove(session, journal);
    return;
  }
  journal.identity = record.identity;
  journal.moveId = record.moveId;
  if (!StartsAt(disk, record.from)) {
    // The move was committed (only the mark's removal was cut off), or the clip has left that place.
    session.Log().LogMessage("card record: move of slot %d is no longer on the card", record.slot);
    ClearMoveMark(session, journal);
    return;
  }
  session.m_Interrupted = {false, record.from, usable ? name : std::string()};
  int slot = session.AtRiskSlot();
  session.Log().LogMessage("card record: the clip at slot %d may be damaged, no usable journal %s", slot, name.c_str());
  session.ShowFormatted(AT_RISK_TEXT, MsgKind::WARNING, slot, store.Location().c_str());
}

// A card without a record of ours: journals named after its size and directory.
void ResumeUnmarkedMove(CCardSession& session) {
  IJournalStore& store = *session.m_Journals;
  CDisk& disk = session.m_Disk;
  std::uint8_t current[SECTOR_SIZE];
  EncodeDirectory(disk.m_Slots, current);
  const std::string prefix = MoveJournalPrefix(disk.m_SectorCount);
  std::vector<std::string> names = store.List();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    MoveJournal journal;
    if (name.rfind(prefix, 0) != 0 || !LoadJournal(session.Log(), store, name, journal)) continue;
    if (journal.sectors != disk.m_SectorCount || !IsZeroIdentity(journal.identity)) continue;
    if (std::memcmp(journal.directory.data(), current, SECTOR_SIZE) == 0) {
      if (FitsCard(journal, disk)) FinishMove(session, journal);
      else session.Log().LogMessage("move journal %s does not fit the card", name.c_str());
      return;
    }
    // Only the removal was cut off; the move itself is on the card.
    if (IsCommitted(journal, disk, current)) store.Remove(name);
  }
}
}  // namespace

void ResumeInterruptedMove(CCardSession& session) {
  session.m_Interrupted = {};
  session.m_CopyIncomplete = false;
  CDisk& disk = session.m_Disk;
  // A copy cut off may have left the card without a directory.
  if (!disk.m_Open || disk.m_TotalClusters == 0) return;
  CardRecordBytes bytes {};
  if (!disk.ReadCardRecord(bytes.data())) {
    session.ReportCardFailure();
    return;
  }
  CardRecord record;
  CardRecordRead read = DecodeCardRecord(bytes.data(), record);
  if (read == CardRecordRead::OK && record.copying) {
    session.m_CopyIncomplete = true;
    session.ShowMessage(COPY_INTERRUPTED_TEXT, MsgKind::WARNING);
    return;
  }
  if (!session.m_Journals || !session.IsCardReady() || disk.m_Slots.size() != SLOT_COUNT) return;
  if (read == CardRecordRead::OK && record.moving) {
    ResumeMarkedMove(session, record);
  } else if (read == CardRecordRead::OK) {
    RemoveUnstartedJournals(session.Log(), *session.m_Journals, record.identity, {});
  } else {
    ResumeUnmarkedMove(session);
  }
}

bool SettleInterruptedMove(CCardSession& session) {
  if (!session.m_Interrupted.resumable) return true;
  ResumeInterruptedMove(session);
  return !session.m_Interrupted.resumable;
}

void ForgetInterruptedMove(CCardSession& session) {
  InterruptedMove interrupted = session.m_Interrupted;
  if (interrupted.from < 0) return;
  CardRecordBytes bytes {};
  CardRecord record;
  bool read = session.m_Disk.ReadCardRecord(bytes.data());
  if (!read) session.ReportCardFailure();
  if (read && DecodeCardRecord(bytes.data(), record) == CardRecordRead::OK && record.moving &&
      record.from == interrupted.from) {
    MoveJournal journal;
    journal.identity = record.identity;
    journal.moveId = record.moveId;
    ClearMoveMark(session, journal);
  }
  if (session.m_Journals && !interrupted.journal.empty()) session.m_Journals->Remove(interrupted.journal);
  session.m_Interrupted = {};
}
