// The move journal's record, and what opening a card does with the journals it finds: finish the one
// that is this card's, remove one whose move is already committed, leave every other one alone.
#include "app/ByteOrder.h"
#include "card/Directory.h"
#include "clip_fixture.h"
#include "ops/ClipPlacement.h"
#include "ops/ClipWriting.h"
#include "ops/CompactionMove.h"
#include "ops/CompactionResume.h"
#include "support/CMemoryJournalStore.h"

namespace {
constexpr int MOVED_TEXT = 10140;
constexpr int JOURNAL_FAILED_TEXT = 10142;

MoveJournal SampleJournal() {
  MoveJournal journal;
  journal.sectors = 1728283 + 282 * 40;
  for (std::size_t i = 0; i < journal.directory.size(); ++i) journal.directory[i] = static_cast<std::uint8_t>(i * 7);
  journal.slot = 2;
  journal.from = 10;
  journal.to = 6;
  journal.length = 20;
  journal.progress = 8;
  return journal;
}

TEST(MoveJournalRecord, RoundTripsAndRefusesWhatIsNotAnIntactMove) {
  MoveJournal journal = SampleJournal();
  std::vector<std::uint8_t> bytes = EncodeMoveJournal(journal);
  ASSERT_EQ(bytes.size(), MOVE_JOURNAL_SIZE);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VNTRLMOV");
  MoveJournal read;
  ASSERT_EQ(DecodeMoveJournal(bytes, read), JournalRead::OK);
  EXPECT_EQ(read.sectors, journal.sectors);
  EXPECT_EQ(read.directory, journal.directory);
  EXPECT_EQ(std::vector<std::int32_t>({read.slot, read.from, read.to, read.length, read.progress}),
            std::vector<std::int32_t>({2, 10, 6, 20, 8}));

  // A field changed after encoding fails the checksum; a record re-encoded with it fails the move check.
  struct Case {
    const char* why;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    JournalRead expected;
  };
  auto withMove = [](std::function<void(MoveJournal&)> change) {
    return [change](std::vector<std::uint8_t>& record) {
      MoveJournal changed = SampleJournal();
      change(changed);
      record = EncodeMoveJournal(changed);
    };
  };
  const std::vector<Case> cases = {
      {"cut short", [](std::vector<std::uint8_t>& r) { r.pop_back(); }, JournalRead::WRONG_SIZE},
      {"one byte too long", [](std::vector<std::uint8_t>& r) { r.push_back(0); }, JournalRead::WRONG_SIZE},
      {"another file", [](std::vector<std::uint8_t>& r) { r[0] = 'X'; }, JournalRead::WRONG_MAGIC},
      {"a later version", [](std::vector<std::uint8_t>& r) { r[8] = 2; }, JournalRead::WRONG_VERSION},
      {"a flipped bit in the directory", [](std::vector<std::uint8_t>& r) { r[100] ^= 1; }, JournalRead::WRONG_CHECKSUM},
      {"a flipped bit in the progress", [](std::vector<std::uint8_t>& r) { r[MOVE_JOURNAL_SIZE - 8] ^= 1; },
       JournalRead::WRONG_CHECKSUM},
      {"moving up", withMove([](MoveJournal& j) { j.to = 12; }), JournalRead::IMPOSSIBLE_MOVE},
      {"progress past the length", withMove([](MoveJournal& j) { j.progress = 21; }), JournalRead::IMPOSSIBLE_MOVE},
      {"slot 9", withMove([](MoveJournal& j) { j.slot = 9; }), JournalRead::IMPOSSIBLE_MOVE},
      {"an empty clip", withMove([](MoveJournal& j) { j.length = 0; j.progress = 0; }), JournalRead::IMPOSSIBLE_MOVE},
      {"a negative destination", withMove([](MoveJournal& j) { j.to = -1; }), JournalRead::IMPOSSIBLE_MOVE},
  };
  for (const Case& item : cases) {
    std::vector<std::uint8_t> spoilt = bytes;
    item.spoil(spoilt);
    MoveJournal untouched = SampleJournal();
    untouched.progress = 3;
    EXPECT_EQ(DecodeMoveJournal(spoilt, untouched), item.expected) << item.why;
    EXPECT_EQ(untouched.progress, 3) << item.why << ": a refused record changed the output";
  }
}

TEST(MoveJournalRecord, NamesTellCardsAndDirectoriesApart) {
  MoveJournal journal = SampleJournal();
  std::string name = MoveJournalName(journal.sectors, journal.directory.data());
  EXPECT_EQ(name.rfind(MoveJournalPrefix(journal.sectors), 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 8), ".journal");
  EXPECT_NE(name, MoveJournalName(journal.sectors + 1, journal.directory.data()));
  journal.directory[5] ^= 1;
  EXPECT_NE(name, MoveJournalName(journal.sectors, journal.directory.data()));
}

// A 40-cluster card: slot 1 at 0..5, slot 2 at 10..29 (its clusters marked with their number). Slot 2's
// move to 6 overlaps itself by 16 clusters.
class CompactionResume : public ClipCardTest {
protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    OpenCard(40);
    PlaceClip(1, 0, 6);
    PlaceClip(2, 10, 20);
    m_Session.m_Journals = &m_Journals;
  }

  // The state a cut leaves after copying copied clusters with the journal at progress.
  MoveJournal CutMove(std::int32_t progress, std::int32_t copied) {
    MoveJournal journal = BeginMoveJournal(m_Session, {2, 10, 6, 20, {}});
    journal.progress = progress;
    for (std::int32_t m = 0; m < copied; ++m) WriteMarkedCluster(6 + m, CARD_FRAME_MARK | (10 + m));
    m_Journals.Save(MoveJournalName(journal.sectors, journal.directory.data()), EncodeMoveJournal(journal));
    return journal;
  }

  void Reopen() {
    m_Writes->clear();
    m_Host.m_Messages.clear();
    ASSERT_TRUE(m_Session.m_Disk.ReadFAT());
    ResumeInterruptedMove(m_Session);
  }

  bool SlotTwoWholeAt(std::int32_t start) {
    SlotInfo slot = CardSlots()[2];
    bool whole = slot.start == start && slot.length == 20;
    for (std::int32_t m = 0; whole && m < 20; ++m) whole = ClusterMark(start + m) == (CARD_FRAME_MARK | (10 + m));
    return whole;
  }

  CMemoryJournalStore m_Journals;
};

TEST_F(CompactionResume, FinishesTheMoveFromTheRecordedPointAndSaysSo) {
  // Progress 8 with 12 clusters copied: clusters 10..13 of the old place are already overwritten.
  CutMove(8, 12);
  Reopen();
  EXPECT_TRUE(SlotTwoWholeAt(6));
  EXPECT_TRUE(m_Journals.m_Records.empty());
  EXPECT_EQ(std::count(m_Host.m_Messages.begin(), m_Host.m_Messages.end(), MOVED_TEXT), 1);
  EXPECT_EQ(m_Host.m_MessageTexts.back(), "An interrupted compaction was completed and the clip at slot 02 was saved.");
  EXPECT_EQ(m_Session.m_Disk.m_Slots[2].start, 6);
  // Only the clusters from the recorded point on and the directory were written.
  EXPECT_EQ(m_Writes->size(), 12u + 1u);
  EXPECT_EQ(FirstWriteAt(ClusterOffset(6 + 8)), 0);
}

TEST_F(CompactionResume, LeavesJournalsOfOtherCardsAndChangedCardsAlone) {
  struct Case {
    const char* why;
    std::function<void(MoveJournal&)> change;  // after the cut, before the reopen
    bool journalKept;
  };
  auto rewrite = [this](MoveJournal& journal) {
    m_Journals.m_Records.clear();
    m_Journals.m_Records[MoveJournalName(journal.sectors, journal.directory.data())] = EncodeMoveJournal(journal);
  };
  const std::vector<Case> cases = {
      {"a card of another size", [&](MoveJournal& j) { j.sectors += 1; rewrite(j); }, true},
      {"the card changed since: slot 1 loops now",
       [this](MoveJournal&) {
         m_Session.m_Disk.m_Slots[1].loop = 1;
         ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
       },
       true},
      {"the record is damaged",
       [this](MoveJournal&) { m_Journals.m_Records.begin()->second[200] ^= 0x40; }, true},
      {"the destination lies on slot 1",
       [&](MoveJournal& j) { j.to = 4; rewrite(j); }, true},
      {"the move was committed, only the removal was cut off",
       [this](MoveJournal&) {
         for (std::int32_t m = 12; m < 20; ++m) WriteMarkedCluster(6 + m, CARD_FRAME_MARK | (10 + m));
         m_Session.m_Disk.m_Slots[2].start = 6;
         ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
       },
       false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    m_Journals.m_Records.clear();
    PlaceClip(2, 10, 20);
    MoveJournal journal = CutMove(8, 12);
    item.change(journal);
    auto records = m_Journals.m_Records;
    std::vector<SlotInfo> slots = CardSlots();
    Reopen();
    EXPECT_TRUE(m_Writes->empty()) << "the card was written";
    EXPECT_TRUE(m_Host.m_Messages.empty());
    EXPECT_EQ(CardSlots()[2].start, slots[2].start);
    EXPECT_EQ(m_Journals.m_Records == records, item.journalKept);
    if (!item.journalKept) {
      EXPECT_TRUE(m_Journals.m_Records.empty());
    }
  }
}

// A card that takes no writes now (its write-protection switch): one message, and the journal waits.
TEST_F(CompactionResume, AResumeThatCannotWriteStopsAtOnceAndKeepsTheJournal) {
  CutMove(8, 12);
  auto records = m_Journals.m_Records;
  m_Faulty->m_FailWrite = [](std::uint64_t) { return true; };
  Reopen();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({10016}));
  EXPECT_EQ(m_Journals.m_Records, records);
  m_Faulty->m_FailWrite = nullptr;
  Reopen();
  EXPECT_TRUE(SlotTwoWholeAt(6));
  EXPECT_TRUE(m_Journals.m_Records.empty());
}

// Writing needs all 14 free clusters, so slot 2 moves 4 clusters down onto itself.
class JournalFailure : public CompactionResume {
protected:
  void WriteNeedingCompaction() {
    OpenClip("new.dv", 13);
    m_Host.m_SelectedSlot = 5;
    m_Writes->clear();
    OnWriteClip(m_Session);
  }
};

TEST_F(JournalFailure, NoJournalNoMove) {
  m_Journals.m_SavesLeft = 0;
  WriteNeedingCompaction();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({JOURNAL_FAILED_TEXT, 10038}));
  EXPECT_NE(m_Host.m_MessageTexts.front().find("/memory/state"), std::string::npos);
  EXPECT_TRUE(m_Writes->empty());
  EXPECT_TRUE(SlotTwoWholeAt(10));
}

TEST_F(JournalFailure, AJournalThatStopsBeingWritableNeverOutlivesTheTruth) {
  struct Case {
    const char* why;
    bool removable;  // the stale journal can still be removed
  };
  const std::vector<Case> cases = {
      {"the stale journal is removed: the move goes on unprotected and is committed", true},
      {"the stale journal stays: the move stops inside the range it still describes", false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    m_Journals = CMemoryJournalStore();
    m_Host.m_Messages.clear();
    PlaceClip(2, 10, 20);
    m_Journals.m_SavesLeft = 1;  // the first record, then no update
    m_Journals.m_FailRemoves = !item.removable;
    WriteNeedingCompaction();
    EXPECT_EQ(m_Host.m_Messages.front(), JOURNAL_FAILED_TEXT);
    if (item.removable) {
      EXPECT_TRUE(m_Journals.m_Records.empty());
      EXPECT_TRUE(SlotTwoWholeAt(6));
    } else {
      ASSERT_EQ(m_Journals.m_Records.size(), 1u);
      // Nothing past progress 0 + shift 4 was written: the record is still a true account, and the
      // next open finishes the move from it.
      EXPECT_EQ(FirstWriteAt(ClusterOffset(6 + 4)), -1);
      m_Journals.m_FailRemoves = false;
      m_Journals.m_SavesLeft = -1;
      Reopen();
      EXPECT_TRUE(SlotTwoWholeAt(6));
      EXPECT_TRUE(m_Journals.m_Records.empty());
    }
  }
}
}  // namespace
