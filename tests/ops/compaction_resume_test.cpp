// The move journal's record, and what opening a card does with the journals it finds: finish the one
// the card's own record marks (or, on a card without a record, the one named after its size and
// directory), remove one whose move is already committed, leave every other one alone; and what a
// card whose move was cut off says when no usable journal is here.
#include "app/ByteOrder.h"
#include "app/Crc32.h"
#include "card/Directory.h"
#include "clip_fixture.h"
#include "ops/ClipPlacement.h"
#include "ops/ClipWriting.h"
#include "ops/CompactionMove.h"
#include "ops/CompactionResume.h"
#include "ops/ClipReading.h"
#include "ops/SlotViews.h"
#include "ops/WriteVerification.h"
#include "support/CMemoryJournalStore.h"

namespace {
constexpr int MOVED_TEXT = 10140;
constexpr int JOURNAL_FAILED_TEXT = 10142;
constexpr int MOVE_CUT_TEXT = 10220;

MoveJournal SampleJournal() {
  MoveJournal journal;
  journal.sectors = 1728283 + 282 * 40;
  for (std::size_t i = 0; i < journal.directory.size(); ++i) journal.directory[i] = static_cast<std::uint8_t>(i * 7);
  journal.slot = 2;
  journal.from = 10;
  journal.to = 6;
  journal.length = 20;
  journal.progress = 8;
  journal.identity[0] = 0x5A;
  journal.identity[15] = 0x01;
  journal.moveId = 0x0123456789ABCDEFull;
  return journal;
}

// The same journal as the first version wrote it: no identity, no move id.
std::vector<std::uint8_t> VersionOneBytes(const MoveJournal& journal) {
  std::vector<std::uint8_t> bytes = EncodeMoveJournal(journal);
  bytes.resize(MOVE_JOURNAL_V1_SIZE - 4);
  WriteLittle32(bytes.data() + 8, 1);
  std::uint8_t crc[4];
  WriteLittle32(crc, Crc32(bytes.data(), bytes.size()));
  bytes.insert(bytes.end(), crc, crc + 4);
  return bytes;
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
  EXPECT_EQ(read.identity, journal.identity);
  EXPECT_EQ(read.moveId, journal.moveId);
  MoveJournal old;
  ASSERT_EQ(DecodeMoveJournal(VersionOneBytes(journal), old), JournalRead::OK) << "a first-version journal";
  EXPECT_TRUE(IsZeroIdentity(old.identity));
  EXPECT_EQ(old.moveId, 0u);
  EXPECT_EQ(old.directory, journal.directory);
  EXPECT_EQ(old.progress, 8);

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
      {"a later version", [](std::vector<std::uint8_t>& r) { r[8] = 3; }, JournalRead::WRONG_VERSION},
      {"a first-version header on a longer record", [](std::vector<std::uint8_t>& r) { r[8] = 1; }, JournalRead::WRONG_SIZE},
      {"a flipped bit in the directory", [](std::vector<std::uint8_t>& r) { r[100] ^= 1; }, JournalRead::WRONG_CHECKSUM},
      {"a flipped bit in the progress", [](std::vector<std::uint8_t>& r) { r[20 + SECTOR_SIZE + 16] ^= 1; },
       JournalRead::WRONG_CHECKSUM},
      {"a flipped bit in the identity", [](std::vector<std::uint8_t>& r) { r[MOVE_JOURNAL_V1_SIZE - 4] ^= 1; },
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

TEST(MoveJournalRecord, NamesTellCardsAndMovesApart) {
  MoveJournal journal = SampleJournal();
  std::string bound = MoveJournalName(journal);
  EXPECT_EQ(bound, "move-5a000000000000000000000000000001-0123456789abcdef.journal");
  EXPECT_EQ(bound.rfind(MoveJournalPrefix(journal.identity), 0), 0u);
  EXPECT_NE(bound.rfind(MoveJournalPrefix(journal.sectors), 0), 0u);
  MoveJournal next = journal;
  next.moveId += 1;
  EXPECT_NE(MoveJournalName(next), bound);

  // Without an identity: named after the card's size and directory, as the first version named them.
  journal.identity = {};
  std::string name = MoveJournalName(journal.sectors, journal.directory.data());
  EXPECT_EQ(MoveJournalName(journal), name);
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
    m_Identity.fill(0x11);
  }
  // Slot 2 back at 10, the card without a record and no journal.
  void ResetCard() {
    m_Journals = CMemoryJournalStore();
    PlaceClip(2, 10, 20);
    WriteRecord(CardRecordBytes{});
    m_Writes->clear();
  }

  // The state a cut leaves after copying copied clusters with the journal at progress. marked: the
  // card carries its record with the move's mark and the journal is named after the card and the move,
  // as this version leaves them; otherwise the card has no record and the journal is named after its
  // size and directory, as the first version left them.
  MoveJournal CutMove(std::int32_t progress, std::int32_t copied, bool marked = false) {
    MoveJournal journal = BeginMoveJournal(m_Session, {2, 10, 6, 20, {}});
    journal.progress = progress;
    if (marked) {
      journal.identity = m_Identity;
      journal.moveId = 77;
      WriteRecord(EncodeCardRecord(MoveMark(journal)));
    }
    for (std::int32_t m = 0; m < copied; ++m) WriteMarkedCluster(6 + m, CARD_FRAME_MARK | (10 + m));
    m_Journals.Save(MoveJournalName(journal), EncodeMoveJournal(journal));
    return journal;
  }
  CardRecord Idle(const CardIdentity& identity) {
    CardRecord record;
    record.identity = identity;
    return record;
  }
  void WriteRecord(const CardRecordBytes& bytes) { ASSERT_TRUE(m_Session.m_Disk.WriteCardRecord(bytes.data())); }
  CardRecordRead ReadRecord(CardRecord& record) {
    CardRecordBytes bytes {};
    EXPECT_TRUE(m_Session.m_Disk.ReadCardRecord(bytes.data()));
    return DecodeCardRecord(bytes.data(), record);
  }
  // The card's record holds this identity and no move.
  bool RecordIdle(const CardIdentity& identity) {
    CardRecord record;
    return ReadRecord(record) == CardRecordRead::OK && record.identity == identity && !record.moving;
  }

  void Reopen() {
    m_Writes->clear();
    m_Host.m_Messages.clear();
    m_Host.m_MessageTexts.clear();
    ASSERT_TRUE(m_Session.m_Disk.ReadFAT());
    ResumeInterruptedMove(m_Session);
  }

  // Marks keep the number of the cluster where the data first lay, so they prove content as well
  // as place: with start 6, cluster 14 must carry mark 18. The loop ends at the first mismatch.
  bool SlotTwoWholeAt(std::int32_t start) {
    SlotInfo slot = CardSlots()[2];
    bool whole = slot.start == start && slot.length == 20;
    for (std::int32_t m = 0; whole && m < 20; ++m) whole = ClusterMark(start + m) == (CARD_FRAME_MARK | (10 + m));
    return whole;
  }

  CMemoryJournalStore m_Journals;
  CardIdentity m_Identity {};
};

TEST_F(CompactionResume, FinishesTheMoveFromTheRecordedPointAndSaysSo) {
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "a card marked by this version" : "a card without a record, a first-version journal");
    ResetCard();
    // Progress 8 with 12 clusters copied: clusters 10..13 of the old place are already overwritten.
    CutMove(8, 12, marked);
    Reopen();
    EXPECT_TRUE(SlotTwoWholeAt(6));
    EXPECT_TRUE(m_Journals.m_Records.empty());
    EXPECT_EQ(m_Host.m_Messages, std::vector<int>({MOVED_TEXT}));
    EXPECT_EQ(m_Host.m_MessageTexts.back(), "An interrupted compaction was completed and the clip at slot 02 was saved.");
    EXPECT_EQ(m_Session.m_Disk.m_Slots[2].start, 6);
    // Only the clusters from the recorded point on, the directory and the mark's removal were written.
    EXPECT_EQ(m_Writes->size(), 12u + 1u + (marked ? 1u : 0u));
    EXPECT_EQ(FirstWriteAt(ClusterOffset(6 + 8)), 0);
    CardRecord record;
    if (marked) {
      EXPECT_TRUE(RecordIdle(m_Identity));
    } else {
      EXPECT_EQ(ReadRecord(record), CardRecordRead::NONE);
    }
  }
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
      // A card with a record takes only the journal its record marks.
      {"the card has a record of its own", [this](MoveJournal&) { WriteRecord(EncodeCardRecord(Idle(m_Identity))); },
       true},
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
    ResetCard();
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

// Twin cards (one a copy of the other, made before the move) have the same size and directory; only
// the card whose own record marks the move takes its journal.
TEST_F(CompactionResume, AMoveIsFinishedOnlyOnTheCardItWasCutOffOn) {
  CardIdentity other;
  other.fill(0x22);
  CardRecord ownMove = MoveMark(BeginMoveJournal(m_Session, {2, 10, 6, 20, {}}));
  ownMove.identity = m_Identity;
  ownMove.moveId = 78;
  struct Case {
    const char* why;
    CardRecordBytes record;
    std::vector<int> messages;
  };
  const std::vector<Case> cases = {
      {"a copy without a record", CardRecordBytes{}, {}},
      {"a copy with an identity of its own", EncodeCardRecord(Idle(other)), {}},
      {"a copy of the bytes made before the move: the same identity, no move", EncodeCardRecord(Idle(m_Identity)), {}},
      // Its own move's journal is not here: it names its own clip as at risk, and takes nothing.
      {"a copy of the bytes whose own move was cut off", EncodeCardRecord(ownMove), {10221}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    ResetCard();
    CutMove(8, 12, true);
    auto records = m_Journals.m_Records;
    WriteRecord(item.record);
    Reopen();
    EXPECT_EQ(m_Host.m_Messages, item.messages);
    EXPECT_TRUE(m_Writes->empty()) << "the card was written";
    EXPECT_EQ(m_Journals.m_Records, records);
  }
  // The card the move was cut off on.
  ResetCard();
  CutMove(8, 12, true);
  Reopen();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({MOVED_TEXT}));
  EXPECT_TRUE(SlotTwoWholeAt(6));
}

// Opened by another user, as root, on another computer, or after the journal was lost: the card's mark
// names the clip that may be damaged, and the card is never shown as sound.
TEST_F(CompactionResume, ACardWhoseJournalIsNotHereNamesTheClipAtRisk) {
  CMemoryJournalStore otherUser;
  struct Case {
    const char* why;
    std::function<void()> loseJournal;
  };
  const std::vector<Case> cases = {
      {"the journal was removed", [this] { m_Journals.m_Records.clear(); }},
      {"the journal is damaged", [this] { m_Journals.m_Records.begin()->second[300] ^= 1; }},
      {"another user's state folder", [&] { m_Session.m_Journals = &otherUser; }},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    ResetCard();
    m_Session.m_Journals = &m_Journals;
    CutMove(0, 3, true);
    item.loseJournal();
    Reopen();
    EXPECT_EQ(m_Host.m_Messages, std::vector<int>({10221}));
    EXPECT_NE(m_Host.m_MessageTexts.back().find("slot 02"), std::string::npos);
    EXPECT_NE(m_Host.m_MessageTexts.back().find("/memory/state"), std::string::npos);
    EXPECT_EQ(m_Session.AtRiskSlot(), 2);
    EXPECT_NE(GetSlotLabel(m_Session, 2).find("(at risk)"), std::string::npos);
    EXPECT_EQ(GetSlotLabel(m_Session, 1).find("(at risk)"), std::string::npos);
    EXPECT_TRUE(m_Writes->empty()) << "the card was written";
    Reopen();
    EXPECT_EQ(m_Host.m_Messages, std::vector<int>({10221})) << "said at every open";
  }
  m_Session.m_Journals = &m_Journals;
}

TEST_F(CompactionResume, AClipAtRiskIsClearedByAMatchingFileOrByDeletingIt) {
  // The clip's frames are clusters 11..29 (the title frame is not in the file).
  struct Case {
    const char* why;
    std::function<void()> resolve;
    bool cleared;
  };
  const std::vector<Case> cases = {
      {"compared with its own file",
       [&] {
         CDvSource file(m_Session.Files());
         ASSERT_EQ(file.Open(MakeClipFile("slot2.dv", 19, CARD_FRAME_MARK | 11), true), 0);
         EXPECT_TRUE(VerifySlot(m_Session, 2, file));
       },
       true},
      {"compared with another file",
       [&] {
         CDvSource file(m_Session.Files());
         ASSERT_EQ(file.Open(MakeClipFile("slot2.dv", 19, CARD_FRAME_MARK | 12), true), 0);
         EXPECT_FALSE(VerifySlot(m_Session, 2, file));
       },
       false},
      {"deleted", [this] { EXPECT_TRUE(DeleteSlot(m_Session, 2, true)); }, true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    ResetCard();
    CutMove(0, 3, true);
    m_Journals.m_Records.clear();
    Reopen();
    ASSERT_EQ(m_Session.AtRiskSlot(), 2);
    item.resolve();
    EXPECT_EQ(m_Session.AtRiskSlot(), item.cleared ? -1 : 2);
    Reopen();
    EXPECT_EQ(m_Host.m_Messages.empty(), item.cleared);
    if (item.cleared) {
      EXPECT_TRUE(RecordIdle(m_Identity));
    }
  }
}

// The commit was written, the mark's removal was not: nothing is at risk.
TEST_F(CompactionResume, AMarkWhoseClipHasLeftItsPlaceIsClearedSilently) {
  for (bool journalLeft : {false, true}) {
    SCOPED_TRACE(journalLeft ? "with its journal" : "without its journal");
    ResetCard();
    CutMove(8, 20, true);
    m_Session.m_Disk.m_Slots[2].start = 6;
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    if (!journalLeft) m_Journals.m_Records.clear();
    Reopen();
    EXPECT_TRUE(m_Host.m_Messages.empty());
    EXPECT_EQ(m_Session.AtRiskSlot(), -1);
    EXPECT_TRUE(RecordIdle(m_Identity));
    EXPECT_TRUE(m_Journals.m_Records.empty());
    EXPECT_TRUE(SlotTwoWholeAt(6));
  }
}

// A card that takes no writes now (its write-protection switch): one card message, the clip at risk
// named, and the journal waits.
TEST_F(CompactionResume, AResumeThatCannotWriteStopsAtOnceAndKeepsTheJournal) {
  CutMove(8, 12, true);
  auto records = m_Journals.m_Records;
  m_Faulty->m_FailWrite = [](std::uint64_t) { return true; };
  Reopen();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({10016, MOVE_CUT_TEXT}));
  EXPECT_EQ(m_Journals.m_Records, records);
  EXPECT_EQ(m_Session.AtRiskSlot(), 2);
  m_Faulty->m_FailWrite = nullptr;
  Reopen();
  EXPECT_TRUE(SlotTwoWholeAt(6));
  EXPECT_TRUE(m_Journals.m_Records.empty());
  EXPECT_TRUE(RecordIdle(m_Identity));
}

// Writing needs all 14 free clusters, so slot 2 moves 4 clusters down onto itself.
class JournalFailure : public CompactionResume {
protected:
  void WriteNeedingCompaction() {
    OpenClip("new.dv", 13);
    m_Host.m_SelectedSlot = 5;
    m_Writes->clear();
    m_Host.m_Messages.clear();
    OnWriteClip(m_Session);
  }
};

TEST_F(JournalFailure, NoJournalNoMove) {
  m_Journals.m_SavesLeft = 0;
  WriteNeedingCompaction();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({JOURNAL_FAILED_TEXT, 10038}));
  EXPECT_NE(m_Host.m_MessageTexts.front().find("/memory/state"), std::string::npos);
  // The card took an identity of its own, nothing else.
  for (const RecordedWrite& write : *m_Writes) EXPECT_EQ(write.offset, CARD_RECORD_SECTOR * std::uint64_t{SECTOR_SIZE});
  EXPECT_TRUE(SlotTwoWholeAt(10));
  EXPECT_EQ(m_Session.AtRiskSlot(), -1);
}

// The state folder fills up in the middle of the move: it stops where the saved journal still tells
// the truth, and the next open finishes it from there.
TEST_F(JournalFailure, AJournalThatCannotBeUpdatedStopsTheMoveWhereItStillTellsTheTruth) {
  m_Journals.m_SavesLeft = 1;  // the first record, then no update
  WriteNeedingCompaction();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({JOURNAL_FAILED_TEXT, MOVE_CUT_TEXT, 10038}));
  EXPECT_NE(m_Host.m_MessageTexts[1].find("slot 02"), std::string::npos);
  ASSERT_EQ(m_Journals.m_Records.size(), 1u);
  // Nothing past progress 0 + shift 4 was written.
  EXPECT_EQ(FirstWriteAt(ClusterOffset(6 + 4)), -1);
  EXPECT_EQ(m_Session.AtRiskSlot(), 2);
  EXPECT_NE(GetSlotLabel(m_Session, 2).find("(at risk)"), std::string::npos);
  CardRecord record;
  ASSERT_EQ(ReadRecord(record), CardRecordRead::OK);
  EXPECT_TRUE(record.moving);
  m_Journals.m_SavesLeft = -1;
  Reopen();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({MOVED_TEXT}));
  EXPECT_TRUE(SlotTwoWholeAt(6));
  EXPECT_TRUE(m_Journals.m_Records.empty());
  EXPECT_TRUE(RecordIdle(record.identity));
}

// A failed card write in the middle of the move: the next write of a clip finishes the move first.
TEST_F(JournalFailure, AMoveCutOffByAFailedWriteIsFinishedBeforeTheNextWrite) {
  m_Faulty->m_FailWrite = [](std::uint64_t offset) { return offset == ClusterOffset(6 + 5); };
  WriteNeedingCompaction();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({10016, MOVE_CUT_TEXT, 10038}));
  EXPECT_EQ(m_Session.AtRiskSlot(), 2);
  EXPECT_EQ(m_Journals.m_Records.size(), 1u);
  m_Faulty->m_FailWrite = nullptr;
  WriteNeedingCompaction();
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({MOVED_TEXT, 10039}));
  EXPECT_TRUE(SlotTwoWholeAt(6));
  EXPECT_EQ(CardSlots()[5].length, 14);
  EXPECT_TRUE(m_Journals.m_Records.empty());
  EXPECT_EQ(m_Session.AtRiskSlot(), -1);
}
}  // namespace
