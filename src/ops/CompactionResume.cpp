#include "ops/CompactionResume.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/Texts.h"
#include "card/Directory.h"
#include "ops/CCardSession.h"
#include "ops/CompactionMove.h"

namespace {
constexpr int MOVE_COMPLETED_TEXT = 10140;

bool Overlap(std::int64_t start, std::int64_t length, std::int64_t otherStart, std::int64_t otherLength) {
  return start < otherStart + otherLength && otherStart < start + length;
}

// The card as it is must still be the card the move began on: the slot holds the clip at its old
// place, the clips moved with it end where the moved range does, and the destination lies on the
// card and on no other listed clip.
bool FitsCard(const MoveJournal& journal, const CDisk& disk) {
  const SlotInfo& moving = disk.m_Slots[static_cast<std::size_t>(journal.slot)];
  if (moving.length == 0 || moving.start != journal.from) return false;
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

void FinishMove(CCardSession& session, const MoveJournal& journal) {
  LogMessage("resuming move of slot %d at cluster %d of %d", journal.slot, journal.progress, journal.length);
  session.BeginProgress(static_cast<std::uint32_t>(journal.length) + 1, CLUSTER_SIZE);
  session.Host().UpdateControls();
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
  std::uint32_t moved = static_cast<std::uint32_t>(journal.progress);
  bool done = MoveClipJournaled(session, journal, true, buffer.data(), moved);
  session.EndProgress();
  session.Host().UpdateControls();
  // A failed transfer has told the user; the journal then waits for the next open.
  if (done) ShowMessageText(MOVE_COMPLETED_TEXT, FormatText(MOVE_COMPLETED_TEXT, journal.slot), MsgKind::INFORMATION);
}
}  // namespace

void ResumeInterruptedMove(CCardSession& session) {
  IJournalStore* store = session.m_Journals;
  CDisk& disk = session.m_Disk;
  if (!store || !session.IsCardReady() || disk.m_Slots.size() != SLOT_COUNT) return;
  std::uint8_t current[SECTOR_SIZE];
  EncodeDirectory(disk.m_Slots, current);
  const std::string prefix = MoveJournalPrefix(disk.m_SectorCount);
  std::vector<std::string> names = store->List();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::vector<std::uint8_t> bytes;
    MoveJournal journal;
    if (name.rfind(prefix, 0) != 0 || !store->Load(name, MOVE_JOURNAL_SIZE, bytes)) continue;
    if (DecodeMoveJournal(bytes, journal) != JournalRead::OK || journal.sectors != disk.m_SectorCount) {
      LogMessage("move journal %s refused", name.c_str());
      continue;
    }
    if (std::memcmp(journal.directory.data(), current, SECTOR_SIZE) == 0) {
      if (FitsCard(journal, disk)) FinishMove(session, journal);
      else LogMessage("move journal %s does not fit the card", name.c_str());
      return;
    }
    // Only the removal was cut off; the move itself is on the card.
    if (IsCommitted(journal, disk, current)) store->Remove(name);
  }
}
