// What the slot list shows: duration texts, row labels, thumbnails, the preview warning, the Loop toggle.
#include "clip_fixture.h"

#include "ops/SlotViews.h"

namespace {
// Text numbers as the fake host records them in m_Messages.
constexpr int PREVIEW_WARNING = 10042;
constexpr int READ_ERROR = 10015;
constexpr int WRITE_ERROR = 10016;

class SlotViewsTest : public ClipCardTest {
protected:
  // A clip of length clusters at start whose first cluster carries a trailer titled title.
  void PlaceTitledClip(int slot, std::int32_t start, std::int32_t length, const std::string& title) {
    PlaceClip(slot, start, length);
    // The cluster is read back and only its trailer replaced, so the frame mark PlaceClip wrote
    // stays and the thumbnail tests can still recognise the frame.
    std::vector<std::uint8_t> buffer = ReadClusterBytes(start);
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName(title);
    WriteClipInfo(info, buffer.data() + CLIP_INFO_OFFSET);
    ASSERT_TRUE(m_Session.m_Disk.WriteCluster(start, buffer.data()));
  }
};
}  // namespace

// Times count 25 frames to the second, and the last two digits are the frames left over: 249
// frames are 9 seconds and 24 frames. Sizes are cut, not rounded: 249 frames take 249/1500 of
// 206.5 MB, about 34.28, shown with two lines as 34.2.
TEST(DurationTextTest, Formats) {
  struct Case {
    int frames;
    bool twoLines;
    const char* duration;
    const char* time;
  };
  const Case cases[] = {
      {1500, false, "0:01:00.00   (206.5 MB)", "0:01:00.00"},
      {25 * 3600, false, "1:00:00.00   (12392.5 MB)", "1:00:00.00"},
      {25 * 3660 - 1, false, "1:00:59.24   (12598.9 MB)", "1:00:59.24"},  // one frame short of 1:01
      {0, false, "0:00:00.00   (0.0 MB)", "0:00:00.00"},                  // free label of 5 free clusters
      {249, true, "0:00:09.24 \n (34.2 MB)", "0:00:09.24"},
      {8388607, false, "93:12:24.07   (1155071.8 MB)", "93:12:24.07"},   // the longest clip a slot holds
  };
  // FormatTime must give the same time as the start of the longer text, so both are checked from
  // one table.
  for (const Case& test : cases) {
    EXPECT_EQ(FormatDuration(test.frames, test.twoLines), test.duration) << test.frames;
    EXPECT_EQ(FormatTime(test.frames), test.time) << test.frames;
  }
}

// The first round has no card open. The second has one with a clip in slot 1, but its directory is
// marked invalid, so that clip must not show in the label or as a thumbnail.
TEST_F(SlotViewsTest, LabelsWithoutAReadyCardShowOnlyTheSlotNames) {
  for (bool open : {false, true}) {
    if (open) {
      OpenCard(300);
      PlaceClip(1, 0, 10);
      m_Session.m_Disk.m_DirectoryValid = false;  // as for an unformatted card
    }
    EXPECT_EQ(GetSlotLabel(m_Session, 0), "Clock background");
    EXPECT_EQ(GetSlotLabel(m_Session, 1), "01");
    EXPECT_EQ(GetSlotLabel(m_Session, 8), "08");
    CPicture thumbnail;
    EXPECT_EQ(ReadThumbnail(m_Session, 1, thumbnail), ThumbnailResult::BLANK);
  }
}

TEST_F(SlotViewsTest, LabelOfALoopingTitledClip) {
  OpenCard(300);
  // A length of 250 clusters includes the title, so the label counts 249 frames: 0:00:09.24.
  PlaceTitledClip(3, 10, 250, "T");
  // Set in memory only; the label is built from the session's slots, so no directory write is
  // needed.
  m_Session.m_Disk.m_Slots[3].loop = 1;
  PlaceClip(5, 0, 2);  // no trailer: no title
  EXPECT_EQ(GetSlotLabel(m_Session, 3), "03\n0:00:09.24 \n (34.2 MB) oo");  // title unknown until read
  CPicture thumbnail;
  // Reading the thumbnail reads the title cluster and with it the trailer, which is how the name
  // gets into the next label.
  ASSERT_EQ(ReadThumbnail(m_Session, 3, thumbnail), ThumbnailResult::LOADED);
  EXPECT_EQ(GetSlotLabel(m_Session, 3), "03 - T\n0:00:09.24 \n (34.2 MB) oo");
  ASSERT_EQ(ReadThumbnail(m_Session, 5, thumbnail), ThumbnailResult::LOADED);
  // Two clusters are one title and one frame. The thumbnail was loaded here as well, but without a
  // trailer the label stays without a name.
  EXPECT_EQ(GetSlotLabel(m_Session, 5), "05\n0:00:00.01 \n (0.1 MB)");
  EXPECT_EQ(GetSlotLabel(m_Session, 4), "04");
}

TEST_F(SlotViewsTest, ThumbnailIsTheTitleFrameAtNinetyBySeventyTwo) {
  OpenCard(300);
  PlaceClip(2, 20, 4);
  CPicture thumbnail;
  ASSERT_EQ(ReadThumbnail(m_Session, 2, thumbnail), ThumbnailResult::LOADED);
  EXPECT_EQ(m_Codec.m_LastDecodedMark, CARD_FRAME_MARK | 20);  // the first cluster, not a clip frame
  EXPECT_EQ(thumbnail.GetWidth(), THUMBNAIL_WIDTH);
  EXPECT_EQ(thumbnail.GetHeight(), THUMBNAIL_HEIGHT);
  // The centre of a 90 by 72 picture.
  EXPECT_EQ(thumbnail.GetPixel(45, 36), 0x00404040u);
  EXPECT_TRUE(LoadThumbnail(m_Session, 2, thumbnail));
  EXPECT_FALSE(LoadThumbnail(m_Session, 3, thumbnail));  // empty slot: the blank one
}

TEST_F(SlotViewsTest, FailedThumbnailsKeepTheOldOneAndWarnOnce) {
  OpenCard(300);
  PlaceClip(1, 0, 3);
  PlaceClip(2, 3, 3);
  CPicture thumbnail;
  thumbnail.Create(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  // A marker pixel: it survives only if none of the failed reads below touches the picture.
  thumbnail.SetPixel(0, 0, 0x123456);
  m_Codec.m_DecodeResult = MEDIA_GRAPH_FAILED;
  EXPECT_EQ(ReadThumbnail(m_Session, 1, thumbnail), ThumbnailResult::KEEP_OLD);
  EXPECT_TRUE(m_Host.m_Messages.empty());  // only missing media components warn
  m_Codec.m_DecodeResult = MEDIA_MISSING;
  // Three occasions to warn follow, two slots and one direct call, and a single message must come
  // of them.
  EXPECT_EQ(ReadThumbnail(m_Session, 1, thumbnail), ThumbnailResult::KEEP_OLD);
  EXPECT_EQ(ReadThumbnail(m_Session, 2, thumbnail), ThumbnailResult::KEEP_OLD);
  ShowPreviewWarning(m_Session, MEDIA_MISSING);  // clip opening shares the once-per-session flag
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{PREVIEW_WARNING});

  // The codec works again, so the next failure can come only from the card.
  m_Codec.m_DecodeResult = MEDIA_DONE;
  m_Faulty->m_FailRead = [](std::uint64_t) { return true; };
  EXPECT_EQ(ReadThumbnail(m_Session, 2, thumbnail), ThumbnailResult::KEEP_OLD);
  // The host was not reset, so the list still holds the earlier warning; a read error is told in
  // spite of it.
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{PREVIEW_WARNING, READ_ERROR}));
  EXPECT_EQ(thumbnail.GetPixel(0, 0), 0x123456u);
}

TEST_F(SlotViewsTest, LoopToggleWritesTheDirectoryAtOnce) {
  OpenCard(300);
  PlaceClip(0, 0, 3);
  PlaceClip(4, 3, 3);
  struct Case {
    const char* reason;
    int selected;
    bool on;
    // Read from the card's directory, not from the session's copy.
    int loop4;  // slot 4's flag on the card afterwards
    bool written;
  };
  // The order matters: the last case switches off the flag that the one before it switched on.
  const Case cases[] = {
      {"no selection", -1, true, 0, false},
      {"clock background", 0, true, 0, false},
      {"empty slot", 6, true, 0, false},
      {"used slot on", 4, true, 1, true},
      {"used slot off", 4, false, 0, true},
  };
  for (const Case& test : cases) {
    ResetHost();
    // Cleared in each round, so a write from the previous case cannot pass for one of this case.
    m_Writes->clear();
    m_Host.m_SelectedSlot = test.selected;
    OnLoopToggled(m_Session, test.on);
    EXPECT_EQ(!m_Writes->empty(), test.written) << test.reason;
    EXPECT_EQ(CardSlots()[4].loop, test.loop4) << test.reason;
    // Slot 0 must never take the flag, not even when it is the selected slot.
    EXPECT_EQ(CardSlots()[0].loop, 0) << test.reason;
    if (test.written) {
      EXPECT_TRUE(m_Host.Called("label 4")) << test.reason;
    }
  }
  // The last case left the flag off, so it is switched on again to see the mark in the label.
  m_Host.m_SelectedSlot = 4;
  OnLoopToggled(m_Session, true);
  EXPECT_NE(GetSlotLabel(m_Session, 4).find(" oo"), std::string::npos);
}

TEST_F(SlotViewsTest, FailedLoopWriteLeavesTheFlagAsTheCardHasIt) {
  OpenCard(300);
  PlaceClip(4, 3, 3);
  m_Faulty->m_FailWrite = [](std::uint64_t) { return true; };
  m_Host.m_SelectedSlot = 4;
  OnLoopToggled(m_Session, true);
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{WRITE_ERROR});
  // The session's flag must go back to 0 when the write fails, or memory and card would disagree
  // and a later directory write could store the refused change.
  EXPECT_EQ(m_Session.m_Disk.m_Slots[4].loop, 0);
  // The label is refreshed after a failure too, so the list shows the flag that really holds.
  EXPECT_TRUE(m_Host.Called("label 4"));
}
