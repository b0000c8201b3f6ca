// Applying descriptions to cards: a card described and applied onto a blank card gives the same
// card; a second apply writes nothing; a swap writes the directory and two title frames only; a
// clock is rendered once per set of pictures and options; a fault leaves the card as it was.
#include "ops/DescriptionApply.h"

#include <fstream>

#include "app/CContentHash.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "description_fixture.h"
#include "ops/ClockTransfer.h"
#include "ops/DescribeCard.h"
#include "support/SmallFolder.h"
#include "video/CDataFile.h"

namespace {
class DescriptionApplyTest : public DescriptionCardTest {
protected:
  bool Apply() { return Prepare() && ApplyDescription(m_Session, m_Prepared, false); }

  // What a description promises of a card: each slot's frames and Loop flag, and the clock area.
  struct CardState {
    std::vector<std::string> frames;
    std::vector<int> loops;
    std::string clock;
  };
  CardState State() {
    CardState state;
    CDisk& disk = m_Session.m_Disk;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
      std::string frames;
      for (std::int32_t c = 1; c < info.length; ++c) {
        std::vector<std::uint8_t> cluster = ReadClusterBytes(info.start + c);
        frames.append(reinterpret_cast<const char*>(cluster.data()), FRAME_SIZE);
      }
      state.frames.push_back(frames);
      state.loops.push_back(slot > 0 ? info.loop : 0);
    }
    CContentHash clock;
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
    for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
      EXPECT_TRUE(disk.ReadClockRecord(k / 3600, k / 60 % 60, k % 60, record.data()));
      clock.Add(record.data(), record.size());
    }
    state.clock = clock.Text();
    return state;
  }
  void WriteClockRecords(int count, std::uint8_t value) {
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, value);
    for (int k = 0; k < count; ++k) ASSERT_TRUE(m_Session.m_Disk.WriteClockRecord(0, 0, k, record.data()));
  }
};

TEST_F(DescriptionApplyTest, DescribedCardAppliedOntoABlankCardIsTheSameCard) {
  OpenCard(100);
  PutClip(0, 50, A, 7);
  PutClip(2, 0, B, 5, true);
  PutClip(5, 20, C, 3);
  WriteClockRecords(5, 0x5A);
  CardState original = State();
  DescribedCard described;
  ASSERT_TRUE(SaveDescription(m_Session, m_Dir.File("saved/card.toml"), described) == false)
      << "a folder that does not exist";
  std::filesystem::create_directory(m_Dir.File("saved"));
  ASSERT_TRUE(SaveDescription(m_Session, m_Dir.File("saved/card.toml"), described)) << LastMessage();
  EXPECT_EQ(std::filesystem::file_size(m_Dir.File("saved/clock.clk")), CLOCK_FILE_SIZE);

  // A blank card of the same size in its place: nothing reads the first card again.
  m_Session.m_Disk.Close();
  OpenCard(100);
  ASSERT_TRUE(PrepareDescription(m_Session, m_Dir.File("saved/card.toml"), m_Prepared)) << LastMessage();
  ASSERT_TRUE(ApplyDescription(m_Session, m_Prepared, false)) << LastMessage();
  CardState copy = State();
  EXPECT_EQ(copy.frames, original.frames);
  EXPECT_EQ(copy.loops, original.loops);
  EXPECT_EQ(copy.clock, original.clock);
  EXPECT_EQ(m_Host.m_Messages.back(), 10336);
}

TEST_F(DescriptionApplyTest, ASecondApplyWritesNothing) {
  OpenCardWithThreeClips();
  ASSERT_TRUE(CreateSparseImage(m_Dir.File("zero.clk"), CLOCK_FILE_SIZE));
  Describe("[slot.1]\nfile = \"b.dv\"\n[slot.2]\nfile = \"a.dv\"\nloop = true\n[slot.4]\nfile = \"d.dv\"\nloop = true\n"
           "[slot.0]\nfile = \"d.dv\"\n[clock]\nclock_file = \"zero.clk\"\n");
  ASSERT_TRUE(Apply()) << LastMessage();
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[1].start, 10);
  EXPECT_EQ(card[2].start, 0);
  EXPECT_EQ(card[2].loop, 1);
  EXPECT_EQ(card[3].length, 0);
  EXPECT_EQ(card[4].length, 7);
  EXPECT_EQ(card[4].loop, 1);
  EXPECT_EQ(card[0].length, 7);
  EXPECT_EQ(ClusterMark(card[4].start + 1), D);

  m_Writes->clear();
  m_Host.m_Messages.clear();
  ASSERT_TRUE(Apply()) << LastMessage();
  EXPECT_TRUE(m_Prepared.plan.NothingToDo());
  EXPECT_TRUE(m_Writes->empty()) << m_Writes->size() << " writes";
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10335});
}

TEST_F(DescriptionApplyTest, ASwapWritesTheDirectoryAndTitlesNotTheClips) {
  OpenCard(200);
  PutClip(1, 0, A, 40);
  PutClip(2, 50, B, 40);
  MakeClipFile("a.dv", 40, A);
  MakeClipFile("b.dv", 40, B);
  Describe("[slot.1]\nfile = \"b.dv\"\n[slot.2]\nfile = \"a.dv\"\n");
  ASSERT_TRUE(Apply()) << LastMessage();
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[1].start, 50);
  EXPECT_EQ(card[2].start, 0);
  // The directory once, and each clip's title frame, since it shows the slot number.
  EXPECT_EQ(BytesWritten(), SECTOR_SIZE + 2 * CLUSTER_SIZE);
  EXPECT_EQ(ClusterMark(51), B);
}

TEST_F(DescriptionApplyTest, AFaultyDescriptionLeavesTheCardAsItWas) {
  OpenCard(30);
  PutClip(1, 0, A, 5);
  MakeClipFile("a.dv", 5, A);
  MakeClipFile("big.dv", 30, D);
  for (const char* text : {"[slot.1]\nfile = \"a.dv\"\n[slot.2]\nfile = \"big.dv\"\n",  // does not fit
                           "[slot.9]\nfile = \"a.dv\"\n", "[slot.2]\nfile = \"gone.dv\"\n", "[slot.2]\nfil = \"a.dv\"\n"}) {
    Describe(text);
    EXPECT_FALSE(Apply()) << text;
    EXPECT_NE(LastMessage().find("card.toml, line "), std::string::npos) << LastMessage();
  }
  EXPECT_TRUE(m_Writes->empty());
  EXPECT_EQ(CardSlots()[1].length, 6);
}

// The clock is rendered into the cache once per set of pictures and options, and written from there.
TEST_F(DescriptionApplyTest, AClockIsRenderedOncePerOptions) {
  OpenCard(20);
  ASSERT_EQ(RunCommand("bash '" VINTREL_SOURCE_DIR "/tools/make_clock_pictures.sh' '" + m_Dir.File("hands") +
                       "' tga >/dev/null"),
            0);
  const std::string pictures = "hour = \"hands/hour.tga\"\nminute = \"hands/minute.tga\"\nsecond = \"hands/second.tga\"\n"
                               "marker = \"hands/marker.tga\"\n";
  auto cached = [this] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir.File("cache/clocks"))) {
      count += entry.path().extension() == ".clk" ? 1 : 0;
    }
    return count;
  };
  Describe("[clock]\n" + pictures + "precision = 60\n");
  ASSERT_TRUE(Apply()) << LastMessage();
  EXPECT_TRUE(m_Prepared.sources.clock.renderedNow);
  EXPECT_EQ(cached(), 1);
  std::string first = State().clock;

  ASSERT_TRUE(Apply()) << LastMessage();
  EXPECT_FALSE(m_Prepared.sources.clock.renderedNow) << "unchanged: not rendered again";
  EXPECT_EQ(m_Prepared.plan.clock, ClockChange::KEEP);

  Describe("[clock]\n" + pictures + "precision = 60\nshadows = false\n");
  ASSERT_TRUE(Apply()) << LastMessage();
  EXPECT_TRUE(m_Prepared.sources.clock.renderedNow);
  EXPECT_EQ(cached(), 2);
  EXPECT_NE(State().clock, first);
  ASSERT_TRUE(Apply()) << LastMessage();
  EXPECT_FALSE(m_Prepared.sources.clock.renderedNow);
  EXPECT_EQ(cached(), 2);
}
// Saving writes every clip beside the description: a disk that fills up is told as a full disk.
TEST_F(DescriptionApplyTest, SavingOntoAFullDiskSaysSo) {
  CSmallFolder full(64 * 1024);  // less than one of the clips
  if (!full.Mounted()) GTEST_SKIP() << "needs a small file system of its own (mounting it needs root)";
  OpenCardWithThreeClips();
  DescribedCard described;
  EXPECT_FALSE(SaveDescription(m_Session, full.File("card.toml"), described));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{DISK_FULL_TEXT}) << LastMessage();
  EXPECT_NE(LastMessage().find(full.File("slot1.dv")), std::string::npos) << LastMessage();
}
}  // namespace
