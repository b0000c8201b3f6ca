/*
 * Checks how a clip's title is built: its middle frame is decoded, the number, duration, name and
 * date are drawn on it, and the result goes into the clip's first cluster with a clip info
 * trailer. The tests place clips whose clusters carry their own number, then compare what the fake
 * codec decoded, what the fake painter drew and what the card holds. Failures, and a title lying
 * inside another clip, must leave that cluster unchanged. Date formatting is tested by itself.
 */
#include "ops/TitleFrame.h"

#include "clip_fixture.h"
#include "ops/ClipReading.h"
#include "video/StoredResources.h"

namespace {
class TitleFrame : public ClipCardTest {
protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    OpenCard(300);
  }
  // Fills in the slot's info in memory only. RenderTitleFrame takes its texts from there, and the
  // trailer on the card appears only when the title is written.
  void Describe(int slot, const std::string& name, std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    ClipInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].info;
    // Without the magic the info does not count as valid, and only the number and the duration are
    // drawn.
    info.magic = CLIP_INFO_MAGIC;
    info.SetName(name);
    info.year = year;
    info.month = month;
    info.day = day;
  }
};

TEST_F(TitleFrame, MiddleFrameSourceAndDuration) {
  struct Case {
    const char* why;
    std::int32_t length;
    // One title cluster plus half the frame count, rounded down: 1 frame gives 1 + 0 = 1, 100
    // frames give 1 + 50 = 51, 4 frames give 1 + 2 = 3.
    std::int32_t sourceCluster;  // relative to the clip's start
    const char* duration;
  };
  const std::vector<Case> cases = {
      {"one frame: its only frame", 2, 1, "0:00:00.01"},
      {"100 frames: frame 50", 101, 51, "0:00:04.00"},
      {"even frame count: the lower middle", 5, 3, "0:00:00.04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The painter keeps adding to its list, so it is emptied before each case.
    m_Painter.m_Drawn.clear();
    PlaceClip(4, 100, c.length);
    RenderTitleFrame(m_Session, 4);
    EXPECT_EQ(m_Codec.m_LastDecodedMark, CARD_FRAME_MARK | static_cast<std::uint32_t>(100 + c.sourceCluster));
    ASSERT_EQ(m_Painter.m_Drawn.size(), 2u);  // no valid clip info: number and duration only
    EXPECT_EQ(m_Painter.m_Drawn[0].text, "4");
    EXPECT_EQ(m_Painter.m_Drawn[1].text, c.duration);
    std::vector<std::uint8_t> title = ReadClusterBytes(100);
    EXPECT_EQ(ReadLittle32(title.data()), CFakeFrameCodec::TITLE_MARK);
    // Without valid info no trailer is written, and the rest of the cluster is zeros, not remains
    // of the old contents.
    EXPECT_TRUE(std::all_of(title.begin() + FRAME_SIZE, title.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

TEST_F(TitleFrame, TextsPlacesAndTrailer) {
  // 26 clusters are a title and 25 frames, exactly one second.
  PlaceClip(0, 10, 26);
  Describe(0, "Sunset", 2004, 7, 9);
  RenderTitleFrame(m_Session, 0);
  // The clock background gets no number.
  ASSERT_EQ(m_Painter.m_Drawn.size(), 3u);
  // With no number drawn, the duration comes first; for slot 1 below it is the second text.
  const auto& duration = m_Painter.m_Drawn[0];
  EXPECT_EQ(duration.text, "0:00:01.00");
  EXPECT_EQ((std::vector<int>{duration.size, duration.x, duration.y, duration.alignment}),
            (std::vector<int>{240, 688, 32, TEXT_ALIGN_TOP_RIGHT}));
  const auto& name = m_Painter.m_Drawn[1];
  EXPECT_EQ(name.text, "Sunset");
  EXPECT_EQ((std::vector<int>{name.size, name.x, name.y, name.alignment}),
            (std::vector<int>{240, 360, 480, TEXT_ALIGN_BASELINE_CENTRE}));
  const auto& date = m_Painter.m_Drawn[2];
  EXPECT_EQ(date.text, "2004-07-09");
  EXPECT_EQ((std::vector<int>{date.x, date.y}), (std::vector<int>{360, 544}));

  // Read back from the card, so this checks the stored trailer and not the info set in memory.
  ClipInfo trailer = ReadClipInfoBytes(ReadClusterBytes(10).data() + CLIP_INFO_OFFSET);
  EXPECT_TRUE(trailer.IsValid());
  EXPECT_EQ(trailer.GetName(), "Sunset");
  EXPECT_EQ(trailer.year, 2004);
  EXPECT_EQ(trailer.day, 9);

  m_Painter.m_Drawn.clear();
  PlaceClip(1, 50, 3);
  Describe(1, "NoDate", 0, 0, 0);
  RenderTitleFrame(m_Session, 1);
  ASSERT_EQ(m_Painter.m_Drawn.size(), 4u);
  EXPECT_EQ(m_Painter.m_Drawn[0].size, 320);
  // The number's left edge at 32 mirrors the duration's right edge at 688: both lie 328 from the
  // centre line at 360.
  EXPECT_EQ((std::vector<int>{m_Painter.m_Drawn[0].x, m_Painter.m_Drawn[0].y, m_Painter.m_Drawn[0].alignment}),
            (std::vector<int>{32, 32, TEXT_ALIGN_TOP_LEFT}));
  EXPECT_EQ(m_Painter.m_Drawn[3].text, "");  // all-zero date: empty line
}

TEST_F(TitleFrame, CodecOrCardFailureLeavesTheClusterAsItWas) {
  struct Case {
    const char* why;
    int decode, encode;
    bool failRead, failWrite;
    // Codec failures show no message here; a failed read or write of the card shows exactly one.
    std::vector<int> messages;
  };
  const std::vector<Case> cases = {
      {"decoder missing", MEDIA_MISSING, MEDIA_DONE, false, false, {}},
      {"encoder failed", MEDIA_DONE, MEDIA_GRAPH_FAILED, false, false, {}},
      {"middle frame unreadable", MEDIA_DONE, MEDIA_DONE, true, false, {10015}},
      {"title write failed", MEDIA_DONE, MEDIA_DONE, false, true, {10016}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    // Placed anew in each round, so every case starts from a first cluster with its own mark and
    // no trailer.
    PlaceClip(2, 20, 5);
    Describe(2, "Kept", 2001, 1, 1);
    m_Codec.m_DecodeResult = c.decode;
    m_Codec.m_EncodeResult = c.encode;
    // Four frames from cluster 21 on put the middle one at 20 + 3 = 23. Only that read fails, and
    // below only the write to cluster 20.
    m_Faulty->m_FailRead = [&c](std::uint64_t offset) { return c.failRead && offset == ClusterOffset(23); };
    m_Faulty->m_FailWrite = [&c](std::uint64_t offset) { return c.failWrite && offset == ClusterOffset(20); };
    RenderTitleFrame(m_Session, 2);
    // Taken off before the checks, so that reading back and the next round's PlaceClip meet a
    // working card.
    m_Faulty->m_FailRead = nullptr;
    m_Faulty->m_FailWrite = nullptr;
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    std::vector<std::uint8_t> first = ReadClusterBytes(20);
    EXPECT_EQ(ReadLittle32(first.data()), CARD_FRAME_MARK | 20u);
    // Neither half may change: no new picture at the start of the cluster and no trailer at its
    // end.
    EXPECT_NE(ReadLittle32(first.data() + CLIP_INFO_OFFSET), CLIP_INFO_MAGIC);
  }
}

TEST_F(TitleFrame, TitleOnlyClipUsesTheBlankFrameNotTheNextCluster) {
  PlaceClip(3, 30, 1);
  // Starts right behind the title-only clip. Going by the usual sum, slot 3's middle frame would
  // be cluster 30 + 1 = 31, which belongs to this clip.
  PlaceClip(4, 31, 5);
  RenderTitleFrame(m_Session, 3);
  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  ASSERT_EQ(blank.size(), FRAME_SIZE);
  EXPECT_EQ(m_Codec.m_LastDecodedMark, ReadLittle32(blank.data()));
  EXPECT_EQ(ClusterMark(31), CARD_FRAME_MARK | 31u);
}

TEST(ShortDate, NumericDefaultAndEmptyForZero) {
  CNumericDateFormatter numeric;
  EXPECT_EQ(FormatClipDate(numeric, 2005, 12, 31), "2005-12-31");
  // An all-zero date stands for no date and must not appear as a row of zeros.
  EXPECT_EQ(FormatClipDate(numeric, 0, 0, 0), "");
}
}  // namespace

namespace {
// A damaged directory lists slot 2 inside slot 1: moving slot 2 must not draw its title over a frame
// of slot 1, while slot 1's own title is still rebuilt.
TEST_F(TitleFrame, ATitleInsideAnotherClipIsNotRewritten) {
  // Slot 1 covers clusters 0 to 19, slot 2 clusters 5 to 9, so slot 2's title is also a frame of
  // slot 1.
  PlaceClip(1, 0, 20);
  PlaceClip(2, 5, 5);
  EXPECT_EQ(RenderTitleFrame(m_Session, 2), TitleResult::NOT_BUILT);
  EXPECT_EQ(FirstWriteAt(ClusterOffset(5)), -1);
  EXPECT_EQ(ClusterMark(5), CARD_FRAME_MARK | 5u);
  MoveSlot(m_Session, 2, 6);
  EXPECT_EQ(FirstWriteAt(ClusterOffset(5)), -1);
  // Cluster 0 belongs to slot 1 alone, so its title may be written; the overlap blocks only the
  // clip whose first cluster lies inside another.
  EXPECT_EQ(RenderTitleFrame(m_Session, 1), TitleResult::WRITTEN);
  EXPECT_EQ(ClusterMark(0), CFakeFrameCodec::TITLE_MARK);
}
}  // namespace
