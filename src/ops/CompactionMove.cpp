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
// Keeps the journal of one move in the store; every failure is told once and makes the keeper inert.
class CJournalKeeper {
public:
  CJournalKeeper(CCardSession& session, IJournalStore* store, const MoveJournal& journal)
      : m_Session(session), m_Store(store), m_Name(MoveJournalName(journal.sectors, journal.directory.data())) {}
  bool Active() const { return m_Store != nullptr; }
  bool Save(const MoveJournal& journal) {
    if (m_Store->Save(m_Name, EncodeMoveJournal(journal))) return true;
    Fail();
    return false;
  }
  // Gives up the protection: true when no journal is left that a later resume could act on.
  bool Abandon() {
    bool removed = m_Store->Remove(m_Name);
    m_Store = nullptr;
    return removed;
  }
  void Finish() {
    // A journal left behind here is recognised as committed on the next open and removed then.
    if (!m_Store->Remove(m_Name)) m_Session.Log().LogMessage("move journal %s not removed", m_Name.c_str());
    m_Store = nullptr;
  }

private:
  void Fail() {
    m_Session.Log().LogMessage("move journal %s not written", m_Name.c_str());
    m_Session.ShowFormatted(JOURNAL_FAILED_TEXT, MsgKind::ERROR, m_Store->Location().c_str());
  }

  CCardSession& m_Session;
  IJournalStore* m_Store;
  std::string m_Name;
};

// The card is flushed before the journal moves on: a journal must never claim a copy the card could
// still lose. False when either step failed.
bool RecordProgress(CCardSession& session, CJournalKeeper& keeper, MoveJournal& journal, std::int32_t copied) {
  if (!session.m_Disk.Flush()) return session.ReportCardFailure();
  journal.progress = copied;
  return keeper.Save(journal);
}
}  // namespace

std::vector<int> MovedSlots(const std::vector<SlotInfo>& slots, const MoveJournal& journal) {
  std::vector<int> moved;
  for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
    const SlotInfo& info = slots[static_cast<std::size_t>(slot)];
    bool inside = info.length != 0 && info.start >= journal.from &&
                  static_cast<std::int64_t>(info.start) < static_cast<std::int64_t>(journal.from) + journal.length;
    if (slot == journal.slot || inside) moved.push_back(slot);
  }
  return moved;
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

// Copying cluster m destroys source cluster m - shift. With the journal at progress p updated before
// cluster p + shift is written, every cluster from p on is still whole at its old place whenever the
// copy is cut off, so resuming from p rebuilds the clip exactly.
//
// A failed transfer does not stop the move: with overlapping ranges the source is already partly
// overwritten, so finishing it loses the least. Without overlap the source is still whole, so after a
// failure the clip stays where it was. When the journal cannot be kept up, the move either goes on
// unprotected (the stale journal is gone) or stops where the journal still describes it truly.
bool MoveClipJournaled(CCardSession& session, MoveJournal journal, bool recorded, std::uint8_t* buffer,
                       std::uint32_t& moved) {
  CDisk& disk = session.m_Disk;
  const std::int32_t shift = journal.from - journal.to;
  const bool overlapping = shift < journal.length;
  const std::vector<int> carried = MovedSlots(disk.m_Slots, journal);
  CJournalKeeper keeper(session, overlapping ? session.m_Journals : nullptr, journal);
  if (keeper.Active() && !recorded && !keeper.Save(journal)) return false;  // nothing written yet
  bool failed = false;
  for (std::int32_t m = journal.progress; m < journal.length; ++m) {
    if (keeper.Active() && m - journal.progress >= shift && !RecordProgress(session, keeper, journal, m)) {
      failed = true;
      if (!keeper.Abandon()) return false;  // the journal still tells the truth: a resume finishes it
    }
    bool read = disk.ReadCluster(journal.from + m, buffer);
    if (!read) session.ReportCardFailure();
    bool written = disk.WriteCluster(journal.to + m, buffer);
    if (!written) session.ReportCardFailure();
    bool copied = read && written;
    // A resume stops at once (a write-protected card would otherwise report every cluster); the
    // journal still describes the card truly, so the next open tries again.
    if (!copied && recorded && keeper.Active()) return false;
    failed = failed || !copied;
    session.SetProgress(++moved);
    session.PumpMessages();
  }
  if (failed && !overlapping) return false;
  for (int slot : carried) disk.m_Slots[static_cast<std::size_t>(slot)].start -= shift;
  if (!disk.WriteFAT()) return session.ReportCardFailure();  // the journal stays: the card may still list the old start
  if (keeper.Active()) keeper.Finish();
  return !failed;
}
