// Plans against a card: clips recognised by their frames are kept or moved, the rest written or
// deleted; the clock compared by samples and then whole; faults named by line; the card only read.
#include "ops/DescriptionPlan.h"

#include "app/Texts.h"
#include "description_fixture.h"
#include "ops/ClockTransfer.h"
#include "video/CDataFile.h"

#include <fstream>

namespace {
// Checks the plan that would turn a card into what a description asks for, without carrying it
// out. The tests lay marked clips on a card and marked files beside it, write a description, and
// let Prepare build m_Prepared; the assertions then read its steps, deleted slots, swaps, clock
// decision and byte count. A clip is known by its frames, so the marks decide between a move and a
// write. Several tests also require the write record to stay empty, because planning may only
// read.
class DescriptionPlanTest : public DescriptionCardTest {};

// Slots 1 and 2 trade clips, no slot asks for C, and d.dv is on no card, so a single description
// needs moves, a delete and a write.
TEST_F(DescriptionPlanTest, KnownClipsMoveUnknownOnesAreWrittenTheRestDeleted) {
  OpenCardWithThreeClips();
  Describe("[slot.1]\nfile = \"b.dv\"\n[slot.2]\nfile = \"a.dv\"\nloop = true\n[slot.4]\nfile = \"d.dv\"\n");
  ASSERT_TRUE(Prepare()) << LastMessage();

  EXPECT_EQ(Change(0), SlotChange::EMPTY);
  EXPECT_EQ(Change(1), SlotChange::MOVE);
  EXPECT_EQ(m_Prepared.plan.steps[1].from, 2);
  EXPECT_EQ(Change(2), SlotChange::MOVE);
  EXPECT_TRUE(m_Prepared.plan.steps[2].loopChanges);
  EXPECT_EQ(Change(3), SlotChange::DELETE);
  EXPECT_EQ(Change(4), SlotChange::WRITE);
  EXPECT_EQ(m_Prepared.plan.deleted, std::vector<int>{3});
  // One swap puts both clips in place; each side gets its title frame again.
  EXPECT_EQ(PlanSwaps(m_Prepared.plan), (std::vector<std::pair<int, int>>{{2, 1}}));
  // Nine clusters and four directory sectors. The swap rewrites two title frames, and d.dv takes 7
  // clusters, a title plus its 6 frames; the delete, the swap, the write and the loop change each
  // cost one directory sector. The moved frames themselves cost nothing, since a swap only
  // exchanges directory entries.
  EXPECT_EQ(m_Prepared.plan.bytes, SECTOR_SIZE + (SECTOR_SIZE + 2 * CLUSTER_SIZE) + (7 * CLUSTER_SIZE + SECTOR_SIZE) +
                                       SECTOR_SIZE);
  EXPECT_FALSE(m_Prepared.plan.NothingToDo());
  // PutClip empties the record after laying each clip, so a write found here could only come from
  // the planning.
  EXPECT_TRUE(m_Writes->empty()) << "planning only reads";

  std::string text = PlanText(m_Session.Texts(), m_Prepared.plan, m_Prepared.sources, m_Prepared.rate);
  for (const char* line : {"slot 1: move from slot 2\n", "slot 2: move from slot 1, loop on\n", "slot 3: delete\n",
                           "slot 4: write d.dv (6 frames, 0.9 MB)\n", "slot 5: empty\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  // 1.3 MB at 20 MB/s takes less than a tenth of a second, hence 0:00.
  EXPECT_NE(text.find("to write: 1.3 MB, about 0:00 at 20.0 MB/s (a typical card's rate"), std::string::npos) << text;
}

TEST_F(DescriptionPlanTest, ACycleOfMovesTakesOneSwapLessThanItsLength) {
  OpenCard(200);
  PutClip(1, 0, A, 3);
  PutClip(2, 10, B, 3);
  PutClip(3, 20, C, 3);
  MakeClipFile("a.dv", 3, A);
  MakeClipFile("b.dv", 3, B);
  MakeClipFile("c.dv", 3, C);
  Describe("[slot.1]\nfile = \"c.dv\"\n[slot.2]\nfile = \"a.dv\"\n[slot.3]\nfile = \"b.dv\"\n");
  ASSERT_TRUE(Prepare()) << LastMessage();
  // Slots 1, 2, 3 hold A, B, C and should hold C, A, B. Swapping 3 and 1 gives C, B, A; swapping 3
  // and 2 then gives C, A, B. The last swap settles two slots at once, so three moves need two
  // swaps.
  EXPECT_EQ(PlanSwaps(m_Prepared.plan), (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}}));
}

TEST_F(DescriptionPlanTest, SameLengthIsNotTheSameClip) {
  OpenCard(200);
  PutClip(1, 0, A, 5);
  PutClip(2, 10, B, 5);
  // e.dv starts as A does and differs in frame 3 only; f.dv differs from the first frame on.
  std::string almost;
  for (std::uint32_t i = 0; i < 5; ++i) {
    // MakeClipFile gives all frames one base, so the file with a single foreign frame is put
    // together by hand.
    std::vector<std::uint8_t> frame = MarkedFrame(i == 3 ? E | i : A | i);
    almost.append(reinterpret_cast<const char*>(frame.data()), frame.size());
  }
  WriteWholeFile(m_Dir.File("e.dv"), almost);
  MakeClipFile("f.dv", 5, E);
  MakeClipFile("a.dv", 5, A);
  Describe("[slot.1]\nfile = \"e.dv\"\n[slot.2]\nfile = \"f.dv\"\n[slot.5]\nfile = \"a.dv\"\n");
  ASSERT_TRUE(Prepare()) << LastMessage();
  EXPECT_EQ(Change(1), SlotChange::WRITE);
  // Slot 1 counts as replaced even though its old clip lives on in slot 5.
  EXPECT_TRUE(m_Prepared.plan.steps[1].replaces);
  EXPECT_EQ(Change(2), SlotChange::WRITE);
  EXPECT_EQ(Change(5), SlotChange::MOVE);
  EXPECT_EQ(m_Prepared.plan.steps[5].from, 1);
  // Only B is lost. Slot 2 is listed although it gets a new clip, while slot 1 is not, because A
  // moves.
  EXPECT_EQ(m_Prepared.plan.deleted, std::vector<int>{2});
}

TEST_F(DescriptionPlanTest, WritesThatNeedACompactionCountTheClipsItMoves) {
  OpenCard(40);
  PutClip(1, 0, A, 9);
  PutClip(2, 20, B, 9);  // free: 10..19 and 30..39, no gap of 15
  MakeClipFile("a.dv", 9, A);
  MakeClipFile("b.dv", 9, B);
  MakeClipFile("d.dv", 14, D);
  Describe("[slot.1]\nfile = \"a.dv\"\n[slot.2]\nfile = \"b.dv\"\n[slot.3]\nfile = \"d.dv\"\n");
  ASSERT_TRUE(Prepare()) << LastMessage();
  // d.dv needs 14 + 1 = 15 clusters; 20 are free, but in two gaps of 10. Moving B from 20 down to
  // 10 joins them into 20..39, which adds B's 10 clusters and a directory sector to the bytes. A
  // already starts at 0 and costs nothing.
  EXPECT_EQ(m_Prepared.plan.bytes, (15 * CLUSTER_SIZE + SECTOR_SIZE) + (10 * CLUSTER_SIZE + SECTOR_SIZE));
}

TEST_F(DescriptionPlanTest, FaultsNameTheirLineAndLeaveTheCardAlone) {
  OpenCard(30);
  PutClip(1, 0, A, 5);
  MakeClipFile("a.dv", 5, A);
  // 21 clusters with its title. After a.dv's 6, one copy fits the 30 clusters (27) and a second
  // does not (48), so the fault falls on the line of the second copy.
  MakeClipFile("big.dv", 20, D);
  WriteWholeFile(m_Dir.File("notes.txt"), "not a clip");
  // One record where a clock file needs CLOCK_FILE_SIZE bytes.
  WriteWholeFile(m_Dir.File("short.clk"), std::string(CLOCK_RECORD_SIZE, '\0'));
  struct Case {
    std::string text;
    std::string says;
    const char* why;
  } cases[] = {
      {"[slot.1]\nfingerprint = \"0123456789abcdef0123456789abcdef\"\n",
       "card.toml, line 2: this clip is not on the card", "a clip named by fingerprint only, not on the card"},
      {"[slot.1]\nfile = \"a.dv\"\n\n[slot.2]\nfile = \"big.dv\"\n[slot.3]\nfile = \"big.dv\"\n",
       "card.toml, line 7: the clips do not fit on this card: they need 48 clusters, it has 30",
       "the third clip overflows"},
      {"[slot.1]\nfile = \"a.dv\"\nframes = 4\n", "card.toml, line 3: the file does not hold the frames",
       "a frame count that the file contradicts"},
      {"[slot.4]\nfile = \"notes.txt\"\n", "card.toml, line 2: neither a DV clip nor a video", "not a clip"},
      {"[clock]\nclock_file = \"short.clk\"\n", "card.toml, line 2: not a clock file", "a clock file too short"},
      {"[clock]\nfingerprint = \"0123456789abcdef0123456789abcdef\"\n", "card.toml, line 2: this clock is not on",
       "a clock named by fingerprint only"},
  };
  for (const Case& entry : cases) {
    Describe(entry.text);
    EXPECT_FALSE(Prepare()) << entry.why;
    // A match at position 0 makes this a prefix test: file name, line number and the start of the
    // reason are fixed, the rest of the wording is free.
    EXPECT_EQ(LastMessage().rfind(entry.says, 0), 0u) << entry.why << ": " << LastMessage();
  }
  EXPECT_TRUE(m_Writes->empty());
}

TEST_F(DescriptionPlanTest, TheClockIsComparedWholeWhenItsSamplesMatch) {
  OpenCard(20);
  // The blank image's clock area reads as zeros: a clock file of zeros is what it holds.
  std::string clock = m_Dir.File("zero.clk");
  ASSERT_TRUE(CreateSparseImage(clock, CLOCK_FILE_SIZE));
  Describe("[clock]\nclock_file = \"zero.clk\"\n");
  ASSERT_TRUE(Prepare()) << LastMessage();
  EXPECT_EQ(m_Prepared.plan.clock, ClockChange::KEEP);
  EXPECT_TRUE(m_Prepared.plan.NothingToDo());

  // Record 1 is between the samples: only the whole comparison sees it.
  std::string other = m_Dir.File("other.clk");
  ASSERT_TRUE(CreateSparseImage(other, CLOCK_FILE_SIZE));
  // Opening for both reading and writing keeps the file's length; output mode alone would cut it
  // to nothing, and the file would then fail for its size instead of its content.
  std::fstream file(other, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(CLOCK_RECORD_SIZE);
  file << std::string(CLOCK_RECORD_SIZE, '\x55');
  file.close();
  Describe("[clock]\nclock_file = \"other.clk\"\n");
  ASSERT_TRUE(Prepare()) << LastMessage();
  EXPECT_EQ(m_Prepared.plan.clock, ClockChange::WRITE);
  // The clock area is written whole even though one record differs, and no directory sector is
  // added.
  EXPECT_EQ(m_Prepared.plan.bytes, CLOCK_FILE_SIZE);
  EXPECT_TRUE(m_Writes->empty());
}
// Abort while the plan reads the card, in a clip or in the clock area, is told as every abort is.
TEST_F(DescriptionPlanTest, AbortDuringTheCardReadsIsTold) {
  OpenCardWithThreeClips();
  ASSERT_TRUE(CreateSparseImage(m_Dir.File("zero.clk"), CLOCK_FILE_SIZE));
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"[slot.1]\nfile = \"a.dv\"\n", "slot 1's clip read whole"},
      {"[clock]\nclock_file = \"zero.clk\"\n", "the clock area read whole"},
  };
  for (const Case& entry : cases) {
    Describe(entry.text);
    ResetHost();
    // Preparation is split here so that reading the description and its files finishes before the
    // abort is armed.
    ASSERT_TRUE(PrepareSources(m_Session, m_Dir.File("card.toml"), m_Prepared)) << LastMessage();
    m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
    // Counted from the pumps already made, so the abort falls inside PlanForCard, while it reads
    // the card.
    m_Host.m_AbortAfterPumps = m_Host.m_Pumps + 1;
    EXPECT_FALSE(PlanForCard(m_Session, m_Prepared)) << entry.why;
    EXPECT_EQ(LastMessage(), "Operation aborted.") << entry.why;
  }
  EXPECT_TRUE(m_Writes->empty());
}
}  // namespace
