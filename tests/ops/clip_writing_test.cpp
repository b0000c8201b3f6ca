#include "ops/ClipWriting.h"

#include <filesystem>

#include "clip_fixture.h"
#include "ops/ClipReading.h"

namespace {
using ::testing::ElementsAre;

class ClipWriting : public ClipCardTest {};


// Five frames give 6 clusters from 0 to 5, with frame 0 in cluster 1. The name is the file name
// without its extension.
TEST_F(ClipWriting, EmptyCardTakesClusterZeroWithTitleFramesAndTrailer) {
  OpenCard(40);
  OpenClip("Holiday.dv", 5);
  m_Host.m_SelectedSlot = 3;
  OnWriteClip(m_Session);

  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10039));
  SlotInfo onCard = CardSlots()[3];
  EXPECT_EQ(onCard.start, 0);
  EXPECT_EQ(onCard.length, 6);
  EXPECT_EQ(onCard.loop, 0);
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(ClusterMark(1 + frame), FILE_FRAME_MARK | frame);
  // Data clusters end in 384 zero bytes.
  std::vector<std::uint8_t> data = ReadClusterBytes(1);
  EXPECT_TRUE(std::all_of(data.begin() + FRAME_SIZE, data.end(), [](std::uint8_t b) { return b == 0; }));

  std::vector<std::uint8_t> title = ReadClusterBytes(0);
  EXPECT_EQ(ReadLittle32(title.data()), CFakeFrameCodec::TITLE_MARK);
  // The title is drawn over the clip's middle frame, and the fake codec keeps that frame's mark in
  // the second word.
  EXPECT_EQ(ReadLittle32(title.data() + 4), FILE_FRAME_MARK | 2u);  // frame (6 - 1) / 2
  ClipInfo info = ReadClipInfoBytes(title.data() + CLIP_INFO_OFFSET);
  EXPECT_TRUE(info.IsValid());
  EXPECT_EQ(info.GetName(), "Holiday");
  EXPECT_GE(info.year, 2000);
  EXPECT_TRUE(m_Host.Called("thumbnail 3"));
  EXPECT_TRUE(m_Host.Called("scroll 3"));
  EXPECT_FALSE(m_Session.m_Busy);
}

TEST_F(ClipWriting, NoSelectionTakesFirstEmptyClipSlotNeverTheBackground) {
  OpenCard(100);
  PlaceClip(1, 0, 10);
  OpenClip("a.dv", 2);
  OnWriteClip(m_Session);
  EXPECT_EQ(CardSlots()[2].start, 10);
  EXPECT_EQ(CardSlots()[0].length, 0);

  m_Host.m_Calls.clear();
  for (int slot = 3; slot <= 8; ++slot) PlaceClip(slot, 10 * slot, 3);
  m_Host.m_Messages.clear();
  OnWriteClip(m_Session);  // slots 1 to 8 used, slot 0 empty: nothing is written, and the user is told why
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10261));
  EXPECT_EQ(m_Host.m_Calls, std::vector<std::string>{"message 10261"});
  EXPECT_EQ(m_Session.m_Disk.m_Slots[0].length, 0);
}

TEST_F(ClipWriting, NotEnoughRoomChangesNothing) {
  OpenCard(20);
  PlaceClip(1, 0, 10);
  OpenClip("a.dv", 10);  // needs 11 of 10 free
  m_Host.m_SelectedSlot = 2;
  OnWriteClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10044));
  // The room is checked before the first write, so a refusal leaves the card as it was.
  EXPECT_TRUE(m_Writes->empty());
}

// Two clusters are free and the old clip gives back 10, which makes 12 for the 10 needed.
TEST_F(ClipWriting, ReplacingAsksFirstAndCountsTheOldClipAsRoom) {
  OpenCard(12);
  PlaceClip(2, 0, 10);
  OpenClip("b.dv", 9);  // 10 clusters: only fits when the old clip's room counts
  m_Host.m_SelectedSlot = 2;

  OnWriteClip(m_Session);  // the scripted host answers No
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10033));
  EXPECT_EQ(m_Host.m_MessageTexts[0], "Replace clip at slot 02?");
  EXPECT_TRUE(m_Writes->empty());

  m_Host.m_Answers.push_back(ID_YES);
  OnWriteClip(m_Session);
  EXPECT_EQ(m_Host.m_Messages.back(), 10039);
  EXPECT_EQ(CardSlots()[2].start, 0);
  EXPECT_EQ(CardSlots()[2].length, 10);
  // The old clip left the directory before any new cluster was written.
  int firstDirectory = FirstWriteAt(0);
  // Cluster 1 takes the first frame of the new clip. If it were written while the old entry was
  // still listed, an interrupted copy would leave that entry showing a mixture of both clips.
  int firstData = FirstWriteAt(ClusterOffset(1));
  // A negative index for the directory write would satisfy the comparison below by itself, so both
  // writes must first be found.
  ASSERT_GE(firstDirectory, 0);
  ASSERT_GE(firstData, 0);
  EXPECT_LT(firstDirectory, firstData);
}

// The background's question is 10040 instead of 10033. No answer is queued, so the command ends
// there.
TEST_F(ClipWriting, ReplacingTheBackgroundAsksItsOwnQuestion) {
  OpenCard(20);
  PlaceClip(0, 0, 5);
  OpenClip("b.dv", 2);
  m_Host.m_SelectedSlot = 0;
  OnWriteClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10040));
}

// The gaps are 100 to 199 and 300 to 399. Moving slot 2 down to 100 joins them into 200 free
// clusters from 200 on, where the new clip's 150 fit.
TEST_F(ClipWriting, CompactsWhenNoGapFits) {
  OpenCard(400);
  PlaceClip(1, 0, 100);
  PlaceClip(2, 200, 100);
  OpenClip("c.dv", 149);  // need 150: gaps of 100 and 100
  m_Host.m_SelectedSlot = 5;
  OnWriteClip(m_Session);

  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10039));
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[2].start, 100);
  EXPECT_EQ(card[5].start, 200);
  // The moved clip's first and last clusters still carry the numbers of their old places, 200 and
  // 299.
  EXPECT_EQ(ClusterMark(100), CARD_FRAME_MARK | 200u);
  EXPECT_EQ(ClusterMark(199), CARD_FRAME_MARK | 299u);
  // Cluster 200 holds the new title, so frame 0 follows in 201.
  EXPECT_EQ(ClusterMark(201), FILE_FRAME_MARK | 0u);
}

TEST_F(ClipWriting, FailedCompactionEndsAbortedAndKeepsAnUnmovedClipWhereItWas) {
  OpenCard(400);
  PlaceClip(1, 0, 100);
  PlaceClip(2, 300, 50);  // moves to 100 without overlapping its old place
  OpenClip("c.dv", 249);  // need 250 = all free space
  m_Host.m_SelectedSlot = 5;
  m_Faulty->m_FailWrite = [](std::uint64_t offset) { return offset == ClusterOffset(110); };
  OnWriteClip(m_Session);

  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10016, 10038));
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[2].start, 300);
  EXPECT_EQ(m_Session.m_Disk.m_Slots[2].start, 300);
  EXPECT_EQ(card[5].length, 0);
  EXPECT_EQ(ClusterMark(300), CARD_FRAME_MARK | 300u);
  EXPECT_FALSE(m_Session.m_Busy);
}

// A damaged directory may list a clip that runs past the card's end (the directory's checks allow
// it): moving it stops at its first cluster that cannot be read, with one message.
TEST_F(ClipWriting, AClipRunningPastTheEndStopsItsMoveWithOneMessage) {
  OpenCard(40);
  for (int slot = 1; slot <= 4; ++slot) PlaceClip(slot, (slot - 1) * 8, 5);  // gaps of 3 clusters
  PlaceClip(5, 32, 4);
  m_Session.m_Disk.m_Slots[5].length = 14;  // clusters 32..45 of a 40-cluster card
  ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  OpenClip("c.dv", 5);  // need 6: no gap fits, 6 are counted free
  m_Host.m_SelectedSlot = 6;
  OnWriteClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10015, 10038));
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[5].start, 32) << "left where it was";
  EXPECT_EQ(card[4].start, 15) << "the clips before it were moved";
  EXPECT_EQ(card[6].length, 0);
}

TEST_F(ClipWriting, AbortDuringCompactionCommitsTheClipBeingMoved) {
  OpenCard(400);
  PlaceClip(1, 50, 50);
  PlaceClip(2, 200, 100);
  OpenClip("c.dv", 199);  // need 200, free 250 in gaps of 50, 100, 100
  m_Host.m_AbortAfterPumps = 10;
  m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
  OnWriteClip(m_Session);

  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10038));  // as every other abort says
  EXPECT_FALSE(m_Session.m_Busy);
  std::vector<SlotInfo> card = CardSlots();
  EXPECT_EQ(card[1].start, 0);    // moved whole, then committed
  EXPECT_EQ(card[2].start, 200);  // not moved after the abort
  EXPECT_EQ(ClusterMark(49), CARD_FRAME_MARK | 99u);
}

// One way for a copy to end early. The arrange function sets up the device's fault, and messages
// lists what the host must show, in order.
struct CopyFailure {
  const char* why;
  std::function<void(ClipCardTest&, CFaultyDevice&)> arrange;
  std::vector<int> messages;
};

// The new clip would take 9 of the 40 clusters. However the copy ends, the slot must be empty in
// memory and on the card, and all 40 clusters must be free again.
TEST_F(ClipWriting, FailedOrAbortedCopyLeavesTheSlotEmpty) {
  const std::vector<CopyFailure> cases = {
      {"a cluster write fails",
       [](ClipCardTest&, CFaultyDevice& device) {
         // Cluster 3 holds frame 2, so the title's cluster is not the one that fails and the copy
         // is already under way.
         device.m_FailWrite = [](std::uint64_t offset) { return offset == ClusterOffset(3); };
       },
       {10016, 10038}},
      {"the directory write after the copy fails",
       [](ClipCardTest&, CFaultyDevice& device) {
         // Slot 4 was empty and has no old entry to remove, so the first directory write is the
         // one that would list the new clip.
         device.m_FailWrite = [](std::uint64_t offset) { return offset == 0; };
       },
       {10016, 10038}},
      {"Abort is pressed", [](ClipCardTest&, CFaultyDevice&) {}, {10038}},
  };
  for (const CopyFailure& c : cases) {
    SCOPED_TRACE(c.why);
    OpenCard(40);
    OpenClip("d.dv", 8);
    ResetHost();
    m_Host.m_SelectedSlot = 4;
    // A single expected message marks the abort case, the only one that needs the host to press
    // Abort.
    if (c.messages.size() == 1) {
      m_Host.m_AbortAfterPumps = 4;
      m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
    }
    c.arrange(*this, *m_Faulty);
    OnWriteClip(m_Session);
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    EXPECT_EQ(m_Session.m_Disk.m_Slots[4].length, 0);
    m_Faulty->m_FailWrite = nullptr;
    EXPECT_EQ(CardSlots()[4].length, 0);
    EXPECT_EQ(m_Session.m_Disk.m_FreeClusters, 40);
    EXPECT_TRUE(m_Host.Called("progress-end"));
  }
}

// The frame count of 6 was taken when the file was opened. Only frames 0 to 2 are left, so reading
// frame 3 fails. The card is not at fault, hence no 10016 before the 10038.
TEST_F(ClipWriting, UnreadableFrameStopsWithOperationAborted) {
  OpenCard(40);
  OpenClip("short.dv", 6);
  std::filesystem::resize_file(m_Session.m_ClipPath, 3 * FRAME_SIZE);  // cut after opening
  m_Host.m_SelectedSlot = 1;
  OnWriteClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10038));
  EXPECT_EQ(CardSlots()[1].length, 0);
}

// The old entry has to leave the directory before its clusters are reused. When that write fails,
// the copy must not begin: the messages are the question, the card error and the abort, and the
// old clip remains listed with its own frames.
TEST_F(ClipWriting, OldClipStaysWhenItCannotLeaveTheDirectory) {
  OpenCard(12);
  PlaceClip(2, 0, 10);
  OpenClip("b.dv", 9);
  m_Host.m_SelectedSlot = 2;
  m_Host.m_Answers.push_back(ID_YES);
  m_Faulty->m_FailWrite = [](std::uint64_t offset) { return offset == 0; };
  OnWriteClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10033, 10016, 10038));
  m_Faulty->m_FailWrite = nullptr;
  EXPECT_EQ(CardSlots()[2].length, 10);
  EXPECT_EQ(ClusterMark(1), CARD_FRAME_MARK | 1u);  // nothing of the new clip written over it
}

// A deleted clip's title frame and clip info lie in the cluster the new clip's title goes to: the
// new clip is listed with its own frame and clip info or not at all.
TEST_F(ClipWriting, NewClipNeverShowsTheDeletedClipsTitle) {
  struct Case {
    const char* why;
    bool encodeFails;
    bool titleWriteFails;
    std::vector<int> messages;
    std::int32_t listedLength;
    std::uint32_t firstMark;  // what the first cluster then holds
  };
  const std::vector<Case> cases = {
      {"title drawn", false, false, {10039}, 4, CFakeFrameCodec::TITLE_MARK},
      {"title cannot be drawn: the plain middle frame", true, false, {10039}, 4, FILE_FRAME_MARK | 1u},
      {"title cannot be written: not listed", false, true, {10016, 10038}, 0, 0},
  };
  // Each case starts with a cluster 0 that looks like a deleted clip's title, with its own mark
  // and valid info named "Old". A title write that was skipped or lost would therefore show up as
  // that name or mark.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    OpenCard(40);
    std::vector<std::uint8_t> old(CLUSTER_SIZE, 0);
    WriteLittle32(old.data(), 0xABCD0000);
    ClipInfo oldInfo;
    oldInfo.magic = CLIP_INFO_MAGIC;
    oldInfo.SetName("Old");
    WriteClipInfo(oldInfo, old.data() + CLIP_INFO_OFFSET);
    ASSERT_TRUE(m_Session.m_Disk.WriteCluster(0, old.data()));
    OpenClip("e.dv", 3);
    m_Host.m_SelectedSlot = 1;
    // The result is set in every case, so a failure from the case before does not carry over.
    m_Codec.m_EncodeResult = c.encodeFails ? MEDIA_GRAPH_FAILED : MEDIA_DONE;
    m_Faulty->m_FailWrite = [&](std::uint64_t offset) { return c.titleWriteFails && offset == ClusterOffset(0); };
    OnWriteClip(m_Session);
    m_Faulty->m_FailWrite = nullptr;
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    EXPECT_EQ(CardSlots()[1].length, c.listedLength);
    EXPECT_EQ(m_Session.m_Disk.m_Slots[1].length, c.listedLength);
    // An unlisted clip leaves nothing further to compare, so the firstMark of that case is not
    // used.
    if (c.listedLength == 0) continue;
    std::vector<std::uint8_t> first = ReadClusterBytes(0);
    // Without a drawn title the cluster holds frame 1, from (4 - 1) / 2 for a clip of 4 clusters.
    // The clip info must name the new clip either way.
    EXPECT_EQ(ReadLittle32(first.data()), c.firstMark);
    EXPECT_EQ(ReadClipInfoBytes(first.data() + CLIP_INFO_OFFSET).GetName(), "e");
  }
}

// Slot 0 must loop even when its clip was deleted and then written anew, not replaced.
TEST_F(ClipWriting, BackgroundDeletedThenWrittenLoops) {
  OpenCard(40);
  PlaceClip(0, 0, 5);
  ASSERT_TRUE(DeleteSlot(m_Session, 0, true));
  OpenClip("bg.dv", 3);
  m_Host.m_SelectedSlot = 0;
  OnWriteClip(m_Session);
  EXPECT_EQ(CardSlots()[0].length, 4);
  EXPECT_EQ(CardSlots()[0].loop, 1);
}

TEST_F(ClipWriting, ProgressCoversTheCopyAndEndsFull) {
  OpenCard(40);
  OpenClip("p.dv", 4);
  m_Host.m_SelectedSlot = 1;
  OnWriteClip(m_Session);
  // The clip has 5 clusters, and the progress range is one more than that.
  EXPECT_TRUE(m_Host.Called("progress-begin 6"));
  EXPECT_EQ(m_Host.m_Percents.back(), 100);
  EXPECT_FALSE(m_Session.m_Busy);
}
}  // namespace

namespace {
// Damaged directories whose entries share clusters: the new clip lands clear of every listed clip, and
// a compaction carries the clips of a shared run together.
TEST_F(ClipWriting, OverlappingEntriesAreNeverWrittenOver) {
  struct Placed {
    int slot;
    std::int32_t start, length;
  };
  struct Case {
    const char* why;
    std::vector<Placed> clips;
    int frames;
    std::int32_t newStart;
  };
  // Looking only behind the entry with the highest start would be wrong in the first case: slot 2
  // ends at 10, but slot 1 goes on to 20. In the last case 7 clusters are needed and no gap has
  // more than 5. Slots 1 and 2 share the run 3 to 24, which moves to 0 as one piece, so slot 2
  // goes from 21 to 18. Slot 3 then follows at 22 and ends at 30, where the new clip begins.
  const std::vector<Case> cases = {
      {"slot 2 listed inside slot 1", {{1, 0, 20}, {2, 5, 5}}, 5, 20},
      {"slot 1 listed inside slot 2", {{2, 0, 20}, {1, 5, 5}}, 5, 20},
      {"two entries for one run", {{1, 0, 10}, {2, 0, 10}}, 5, 10},
      {"shared ends, then a compaction", {{1, 3, 20}, {2, 21, 4}, {3, 27, 8}}, 6, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    OpenCard(40);
    for (const Placed& clip : c.clips) PlaceClip(clip.slot, clip.start, clip.length);
    OpenClip("n.dv", c.frames);
    m_Host.m_SelectedSlot = 5;
    OnWriteClip(m_Session);
    EXPECT_THAT(m_Host.m_Messages, ElementsAre(10039));
    std::vector<SlotInfo> slots = CardSlots();
    EXPECT_EQ(slots[5].start, c.newStart);
    for (const Placed& clip : c.clips) {
      const SlotInfo& listed = slots[static_cast<std::size_t>(clip.slot)];
      ASSERT_EQ(listed.length, clip.length);
      // The end of a listed clip may equal the new start but not pass it.
      EXPECT_LT(listed.start + listed.length, c.newStart + 1) << "slot " << clip.slot;
      for (std::int32_t k = 0; k < clip.length; ++k) {
        // The mark names the cluster's old place, so this finds both overwritten clusters and
        // clusters moved to the wrong entry.
        EXPECT_EQ(ClusterMark(listed.start + k), CARD_FRAME_MARK | static_cast<std::uint32_t>(clip.start + k))
            << "slot " << clip.slot << " cluster " << k;
      }
    }
    for (int frame = 0; frame < c.frames; ++frame)
      EXPECT_EQ(ClusterMark(c.newStart + 1 + frame), FILE_FRAME_MARK | static_cast<std::uint32_t>(frame));
  }
}
}  // namespace

namespace {
// A card larger than the directory can address (2 TiB of clusters and ten more), its clusters listed
// as taken up to a gap: a new clip goes into the gap only while its start sector fits in 32 bits, and
// the card still reads as formatted afterwards.
TEST_F(ClipWriting, NoClipStartsBeyondTheAddressableClusters) {
  struct Case {
    const char* why;
    std::int32_t gap;  // free clusters just below the addressable end
    int message;
    std::int32_t start;
  };
  const std::vector<Case> cases = {
      {"the last two addressable clusters", 2, 10039, MAX_ADDRESSABLE_CLUSTERS - 2},
      {"only the clusters beyond them", 0, 10044, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    std::string image = m_Dir.File("huge.img");
    std::uint64_t sectors = DATA_AREA_SECTOR + (static_cast<std::uint64_t>(MAX_ADDRESSABLE_CLUSTERS) + 10) * CLUSTER_SECTORS;
    ASSERT_TRUE(CreateSparseImage(image, sectors * SECTOR_SIZE));
    CDisk& disk = m_Session.m_Disk;
    ASSERT_EQ(disk.OpenDevice(OpenImageDevice(image), 0), OPEN_OK);
    // The ten clusters past the limit are not counted, although the image has room for them.
    ASSERT_EQ(disk.m_TotalClusters, MAX_ADDRESSABLE_CLUSTERS);
    disk.Format();
    // Slot 1 covers the clusters from 0 up to MAX_CLIP_CLUSTERS, and slot 2 continues from there
    // up to the gap. The length comes before the start in these initialisers.
    disk.m_Slots[1] = {static_cast<std::int32_t>(MAX_CLIP_CLUSTERS), 0, 0, {}};
    disk.m_Slots[2] = {MAX_ADDRESSABLE_CLUSTERS - static_cast<std::int32_t>(MAX_CLIP_CLUSTERS) - c.gap,
                       static_cast<std::int32_t>(MAX_CLIP_CLUSTERS), 0, {}};
    ASSERT_TRUE(disk.WriteFAT());
    OpenClip("edge.dv", 1);
    m_Host.m_SelectedSlot = 3;
    OnWriteClip(m_Session);
    EXPECT_THAT(m_Host.m_Messages, ElementsAre(c.message));
    // Reads the directory back from the card, so the start compared below is the stored one and
    // not a value left in memory.
    ASSERT_TRUE(disk.ReadFAT()) << "the card must still read as formatted";
    EXPECT_EQ(disk.m_Slots[3].start, c.start);
    disk.Close();
    std::filesystem::remove(image);
  }
}
}  // namespace
