#include "ops/CompactionMove.h"

#include <string>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/Directory.h"
#include "ops/CCardSession.h"
#include "ops/ClipPlacement.h"

namespace {
// Keeps the journal of one move in the store; a failure to save it is told once.
class CJournalKeeper {
public:
  CJournalKeeper(CCardSession& session, IJournalStore* store, const MoveJournal& journal)
      : m_Session(session), m_Store(store), m_Name(MoveJournalName(journal)) {}
  bool Active() const { return m_Store != nullptr; }
  bool Save(const MoveJournal& journal) {
    if (m_Store->Save(m_Name, EncodeMoveJournal(journal))) return true;
    m_Session.Log().LogMessage("move journal %s not written", m_Name.c_str());
    m_Session.ShowFormatted(JOURNAL_FAILED_TEXT, MsgKind::ERROR, m_Store->Location().c_str());
    return false;
  }
  void Remove() {
    // A journal left behind here is recognised as done on the next open and removed then.
    if (!m_Store->Remove(m_Name)) m_Session.Log().LogMessage("move journal %s not removed", m_Name.c_str());
  }

private:
  CCardSession& m_Session;
  IJournalStore* m_Store;
  std::string m_Name;
};

bool WriteRecord(CCardSession& session, const CardRecord& record) {
  return session.m_Disk.WriteCardRecord(EncodeCardRecord(record).data()) || session.ReportCardFailure();
}

// Binds a new move to the card: the identity its record has, or a new one written there first (so a
// journal saved next always names a card that carries it), and a new move id. A card whose record
// is of a later version stays unbound, as cards were before they had records. False when the card
// could not be read or written (told).
bool BindToCard(CCardSession& session, MoveJournal& journal) {
  CardRecordBytes bytes {};
  if (!session.m_Disk.ReadCardRecord(bytes.data())) return session.ReportCardFailure();
  CardRecord record;
  CardRecordRead read = DecodeCardRecord(bytes.data(), record);
  if (!IsReplaceable(read)) return true;
  if (read != CardRecordRead::OK || IsZeroIdentity(record.identity)) {
    record = CardRecord{};
    record.identity = NewCardIdentity();
    if (!WriteRecord(session, record)) return false;
  }
  journal.identity = record.identity;
  journal.moveId = NewMoveId();
  return true;
}

// The card is flushed before the journal moves on: a journal must never claim a copy the card could
// still lose. False when either step failed.
bool RecordProgress(CCardSession& session, CJournalKeeper& keeper, MoveJournal& journal, std::int32_t copied) {
  if (!session.m_Disk.Flush()) return session.ReportCardFailure();
  MoveJournal next = journal;
  next.progress = copied;
  if (!keeper.Save(next)) return false;
  journal = next;
  return true;
}

// The move stopped where its journal still describes the card truly; it is finished later from there.
void Interrupted(CCardSession& session, const MoveJournal& journal) {
  session.Log().LogMessage("move of slot %d stopped, journal at cluster %d of %d", journal.slot, journal.progress,
                           journal.length);
  session.m_Interrupted = {true, journal.from, MoveJournalName(journal)};
  session.ShowFormatted(MOVE_CUT_TEXT, MsgKind::WARNING, journal.slot);
}

// Copies cluster by cluster; false at the first failed transfer or journal update.
bool CopyClusters(CCardSession& session, CJournalKeeper& keeper, MoveJournal& journal, std::uint8_t* buffer,
                  std::uint32_t& moved) {
  CDisk& disk = session.m_Disk;
  const std::int32_t shift = journal.from - journal.to;
  const std::int32_t start = journal.progress;
  for (std::int32_t m = start; m < journal.length; ++m) {
    if (keeper.Active() && m - journal.progress >= shift && !RecordProgress(session, keeper, journal, m)) return false;
    if (!disk.ReadCluster(journal.from + m, buffer) || !disk.WriteCluster(journal.to + m, buffer)) {
      return session.ReportCardFailure();
    }
    session.SetProgress(++moved);
    session.PumpMessages();
  }
  return true;
}
}  // namespace

std::vector<int> MovedSlots(const std::vector<SlotInfo>& slots, const MoveJournal& journal) {
  std::vector<int> moved;
  for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
    const SlotInfo& info = slots[static_cast<std::size_t>(slot)];
    if (info.length != 0 && info.start >= journal.from &&
        static_cast<std::int64_t>(info.start) < static_cast<std::int64_t>(journal.from) + journal.length) {
      moved.push_back(slot);
    }
  }
  return moved;
}

CardRecord MoveMark(const MoveJournal& journal, bool moving) {
  CardRecord record;
  record.identity = journal.identity;
  record.moving = moving;
  if (moving) {
    record.moveId = journal.moveId;
    record.slot = journal.slot;
    record.from = journal.from;
    record.to = journal.to;
    record.length = journal.length;
  }
  return record;
}

MoveJournal BeginMoveJournal(const CCardSession& session, const ClipMove& move) {
  MoveJournal journal;
  journal.sectors = session.m_Disk.m_SectorCount;
  EncodeDirectory(session.m_Disk.m_Slots, journal.directory.data());
  journal.slot = move.slot;
  journal.from = move.from;
  journal.to = move.to;
  journal.length = move.length;
  return journal;
}

// The journal goes first: a mark left without it names a place the clip has left, which the next open
// recognises; a journal left without the mark could only be told from a twin card's by its progress.
bool ClearMoveMark(CCardSession& session, const MoveJournal& journal) {
  if (session.m_Journals) CJournalKeeper(session, session.m_Journals, journal).Remove();
  session.m_Interrupted = {};
  return IsZeroIdentity(journal.identity) || WriteRecord(session, MoveMark(journal, false));
}

// Copying cluster m destroys source cluster m - shift. With the journal at progress p updated before
// cluster p + shift is written, every cluster from p on is still whole at its old place whenever the
// copy is cut off, so resuming from p rebuilds the clip exactly. Without overlap the source stays
// whole, so a move clear of itself needs no journal: after a failure the clip stays where it was.
bool MoveClipJournaled(CCardSession& session, MoveJournal journal, bool recorded, std::uint8_t* buffer,
                       std::uint32_t& moved) {
  CDisk& disk = session.m_Disk;
  const std::int32_t shift = journal.from - journal.to;
  const bool journaled = shift < journal.length && session.m_Journals;
  const std::vector<int> carried = MovedSlots(disk.m_Slots, journal);
  if (journaled && !recorded) {
    // No journal, no move; a card that cannot take its mark is not moved either.
    if (!BindToCard(session, journal)) return false;
    CJournalKeeper first(session, session.m_Journals, journal);
    if (!first.Save(journal)) return false;
    if (!IsZeroIdentity(journal.identity) && !WriteRecord(session, MoveMark(journal))) {
      first.Remove();
      return false;
    }
  }
  CJournalKeeper keeper(session, journaled ? session.m_Journals : nullptr, journal);
  bool committed = CopyClusters(session, keeper, journal, buffer, moved);
  if (committed) {
    for (int slot : carried) disk.m_Slots[static_cast<std::size_t>(slot)].start -= shift;
    committed = disk.WriteFAT() || session.ReportCardFailure();
    // The card most likely still lists the old start then; the journal describes that card.
    if (!committed) {
      for (int slot : carried) disk.m_Slots[static_cast<std::size_t>(slot)].start += shift;
      disk.UpdateFree();
    }
  }
  if (!committed) {
    if (journaled) Interrupted(session, journal);
    return false;
  }
  return !journaled || ClearMoveMark(session, journal);
}
