/*
 * Tests what can be done with a clip already on the card: reading it out to a file, deleting it
 * and moving it to another slot. Each cluster of a placed clip carries CARD_FRAME_MARK with its
 * own number, so a frame in the output tells where it came from. A clip's first cluster is its
 * title, which makes the file one frame shorter than the clip. CardSlots gives the directory as
 * the card holds it, to compare with the session's copy in m_Disk.
 */
#include "ops/ClipReading.h"

#include <filesystem>

#include "clip_fixture.h"
#include "support/SmallFolder.h"

namespace {
using ::testing::ElementsAre;

class ClipReading : public ClipCardTest {
protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    OpenCard(40);
  }
  // Changes only the session's copy, not the card. The magic is needed: without valid clip info no
  // name is proposed when the clip is read.
  void NameSlot(int slot, const std::string& name) {
    ClipInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName(name);
  }
};

TEST_F(ClipReading, WritesTheFramesWithoutTitleAndOpensTheFile) {
  // Clusters 10 to 15: the title in 10 and the five frames in 11 to 15, which is why frame i must
  // carry the number 11 + i.
  PlaceClip(3, 10, 6);
  NameSlot(3, "Party");
  m_Host.m_SelectedSlot = 3;
  std::string path = m_Dir.File("out.dv");
  m_Host.m_Files.push_back(path);
  OnReadClip(m_Session);

  EXPECT_TRUE(m_Host.Called("pick 1 Party"));
  std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 5 * FRAME_SIZE);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadLittle32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * FRAME_SIZE),
              CARD_FRAME_MARK | static_cast<std::uint32_t>(11 + i));
  }
  EXPECT_TRUE(m_Host.m_Messages.empty());
  EXPECT_EQ(m_Session.m_ClipPath, path);
  EXPECT_TRUE(m_Session.m_Clip.IsOpen());
  EXPECT_EQ(m_Session.m_Clip.GetFrameCount(), 5);
}

TEST_F(ClipReading, TitleOnlyClipGivesAnEmptyFileThatOpens) {
  PlaceClip(1, 0, 1);
  m_Host.m_SelectedSlot = 1;
  std::string path = m_Dir.File("empty.dv");
  m_Host.m_Files.push_back(path);
  OnReadClip(m_Session);
  EXPECT_TRUE(m_Host.Called("pick 1 "));  // no valid clip info: no proposed name
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(m_Session.m_Clip.IsOpen());
  EXPECT_EQ(m_Session.m_Clip.GetFrameCount(), 0);
}

TEST_F(ClipReading, CardFailureOrAbortEndsWithOperationAborted) {
  PlaceClip(2, 0, 10);
  m_Host.m_SelectedSlot = 2;
  // Cluster 4 holds the clip's fourth frame, so three good frames precede the failing one and the
  // output has been begun by then.
  m_Faulty->m_FailRead = [](std::uint64_t offset) { return offset == ClusterOffset(4); };
  m_Host.m_Files.push_back(m_Dir.File("a.dv"));
  OnReadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10015, 10038));
  EXPECT_FALSE(std::filesystem::exists(m_Dir.File("a.dv"))) << "no cut-off clip under the chosen name";
  EXPECT_FALSE(m_Session.m_Clip.IsOpen());

  ResetHost();
  m_Faulty->m_FailRead = nullptr;
  m_Host.m_Files.push_back(m_Dir.File("b.dv"));
  // After three pumps the host asks the session to abort. No device error is involved, so 10038
  // comes alone.
  m_Host.m_AbortAfterPumps = 3;
  m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
  OnReadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10038));
  EXPECT_FALSE(m_Session.m_Busy);
}

TEST_F(ClipReading, FileFailuresNameThePath) {
  PlaceClip(2, 0, 10);
  m_Host.m_SelectedSlot = 2;
  CSmallFolder full(64 * 1024);
  // The create fails: "Can't open file:"; the disk fills up midway: that is said.
  std::vector<std::pair<std::string, int>> paths = {{m_Dir.File("missing/folder.dv"), 10010}};
  // Nine frames cannot fit in 64 KiB. The case is left out where the small folder is not mounted,
  // and it has to stay last: the check after the loop looks at the calls of the final run.
  if (full.Mounted()) paths.push_back({full.File("full.dv"), 10226});
  for (const auto& [path, message] : paths) {
    SCOPED_TRACE(path);
    ResetHost();
    m_Host.m_Files.push_back(path);
    OnReadClip(m_Session);
    EXPECT_THAT(m_Host.m_Messages, ElementsAre(message));
    EXPECT_NE(m_Host.m_MessageTexts[0].find(path), std::string::npos);
    EXPECT_FALSE(m_Session.m_Busy);
    EXPECT_NE(m_Session.m_ClipPath, path);
  }
  if (full.Mounted()) {
    EXPECT_TRUE(m_Host.Called("progress-end"));  // the disk-full case had begun its progress
    EXPECT_FALSE(std::filesystem::exists(full.File("full.dv"))) << "no cut-off file under the name";
  }
}

TEST_F(ClipReading, CancelledOrEmptySelectionDoesNothing) {
  PlaceClip(2, 0, 10);
  m_Host.m_SelectedSlot = 2;
  OnReadClip(m_Session);  // the dialog is cancelled
  m_Host.m_SelectedSlot = 5;
  OnReadClip(m_Session);  // empty slot
  // One call for two reads: the first stops at the dialog, the second before it.
  EXPECT_EQ(m_Host.m_Calls, std::vector<std::string>{"pick 1 "});
}

TEST_F(ClipReading, DeleteAsksAndClearsTheSlotOnTheCard) {
  PlaceClip(3, 0, 10);
  PlaceClip(0, 10, 5);
  m_Host.m_SelectedSlot = 3;
  OnDeleteClip(m_Session);  // No
  EXPECT_EQ(m_Host.m_MessageTexts.back(), "Delete clip 03?");
  EXPECT_EQ(CardSlots()[3].length, 10);

  m_Host.m_Answers = {ID_YES, ID_YES};
  OnDeleteClip(m_Session);
  EXPECT_EQ(CardSlots()[3].length, 0);
  EXPECT_TRUE(m_Host.Called("thumbnail 3"));

  m_Host.m_SelectedSlot = 0;
  OnDeleteClip(m_Session);
  EXPECT_EQ(m_Host.m_Messages.back(), 10034);
  EXPECT_EQ(CardSlots()[0].length, 0);
  EXPECT_EQ(m_Session.m_Disk.m_Slots[0].loop, 1);  // empty entries carry no loop bit on the card
  EXPECT_EQ(m_Session.m_Disk.m_FreeClusters, 40);
}

TEST_F(ClipReading, DeleteWithFailedDirectoryWriteKeepsTheChangeInMemory) {
  PlaceClip(3, 0, 10);
  m_Faulty->m_FailWrite = [](std::uint64_t offset) { return offset == 0; };
  // Offset 0 is the directory's place. The deletion still counts as done, and the slot stays empty
  // in memory although the card was not updated.
  EXPECT_TRUE(DeleteSlot(m_Session, 3, true));
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10016));
  EXPECT_EQ(m_Session.m_Disk.m_Slots[3].length, 0);
}

TEST_F(ClipReading, MoveToAnEmptySlotCarriesLoopAndInfoAndRetitles) {
  PlaceClip(2, 0, 5);
  NameSlot(2, "Walk");
  m_Session.m_Disk.m_Slots[2].loop = 1;
  MoveSlot(m_Session, 2, 5);

  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[2].length, 0);
  EXPECT_EQ(card[5].length, 5);
  EXPECT_EQ(card[5].loop, 1);
  EXPECT_EQ(m_Session.m_Disk.m_Slots[5].info.GetName(), "Walk");
  ASSERT_FALSE(m_Painter.m_Drawn.empty());
  EXPECT_EQ(m_Painter.m_Drawn[0].text, "5");
  // The clip stays in its clusters, with the title still in cluster 0; that title is drawn anew
  // with the number 5.
  EXPECT_EQ(ReadLittle32(ReadClusterBytes(0).data()), CFakeFrameCodec::TITLE_MARK);
  EXPECT_TRUE(m_Host.Called("label 2"));
  EXPECT_TRUE(m_Host.Called("label 5"));
}

TEST_F(ClipReading, MoveBetweenUsedSlotsSwapsAndRetitlesBoth) {
  PlaceClip(2, 0, 5);
  PlaceClip(7, 5, 3);
  MoveSlot(m_Session, 2, 7);
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[2].start, 5);
  EXPECT_EQ(card[7].start, 0);
  std::vector<std::string> numbers;
  for (const auto& drawn : m_Painter.m_Drawn) {
    // Titles carry other text too; size 320 picks out the slot numbers.
    if (drawn.size == 320) numbers.push_back(drawn.text);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "7"}));
}

TEST_F(ClipReading, MoveIgnoresTheBackgroundAndEmptySources) {
  PlaceClip(0, 0, 5);
  MoveSlot(m_Session, 0, 3);
  MoveSlot(m_Session, 4, 3);
  // Source and target are the same slot here, and it is still empty because the move from slot 0
  // was ignored.
  MoveSlot(m_Session, 3, 3);
  EXPECT_EQ(CardSlots()[0].length, 5);
  EXPECT_TRUE(m_Writes->empty());
}
}  // namespace
