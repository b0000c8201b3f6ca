#include "card/CClipFinder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// A card written as words, one per cluster: "T" a title cluster, "fN" a frame with time code N, "f" a
// frame without recording time, "." a blank cluster, "x" a foreign trailer, "_" a cluster the scan
// passed over (an unwritten hole).
std::vector<FoundClip> Find(const std::string& card) {
  std::istringstream words(card);
  std::vector<std::string> clusters;
  for (std::string word; words >> word;) clusters.push_back(word);
  CClipFinder finder(static_cast<std::int32_t>(clusters.size()));
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    const std::string& word = clusters[c];
    ClusterEvidence evidence;
    if (word == "_") continue;
    if (word == "T") {
      evidence.kind = ClusterKind::TITLE;
      evidence.info.magic = CLIP_INFO_MAGIC;
      evidence.info.SetName("clip" + std::to_string(c));
    } else if (word == "x") {
      evidence.kind = ClusterKind::FOREIGN;
    } else if (word[0] == 'f') {
      evidence.kind = ClusterKind::FRAME;
      if (word.size() > 1) evidence.time.timeCode = std::stoi(word.substr(1));
    }
    finder.Add(static_cast<std::int32_t>(c), evidence);
  }
  return finder.Finish();
}

struct Expected {
  std::int32_t start, length;
  bool titled;
  ClipEnd end;
  ClipDoubt doubt;
};

TEST(ClipFinderTest, ClipsAndWhereTheyEnd) {
  const ClipEnd CARD = ClipEnd::CARD_END, BLANK = ClipEnd::NOT_FRAME, TITLE = ClipEnd::NEXT_TITLE,
                TRAILER = ClipEnd::TRAILER, BREAK = ClipEnd::TIME_BREAK;
  const ClipDoubt SURE = ClipDoubt::NONE;
  const struct {
    const char* card;
    std::vector<Expected> clips;
    const char* why;
  } cases[] = {
      {"T f0 f1 f2 .", {{0, 4, true, BLANK, SURE}}, "frames up to a blank cluster"},
      {"T f0 f1 f3 f4 .", {{0, 5, true, BLANK, SURE}}, "a frame the capture dropped"},
      {"T f0 f1 T f5 f6", {{0, 3, true, TITLE, SURE}, {3, 3, true, CARD, SURE}}, "back to back, the last at the end"},
      {"T f10 f11 f3 f4 .", {{0, 3, true, BREAK, SURE}}, "an older clip's frames follow: not claimed"},
      {"T f5 f0 f1", {{0, 2, true, BREAK, SURE}}, "the first frame is compared with the next, not the title"},
      {"T f f f .", {{0, 4, true, BLANK, ClipDoubt::NO_TIME}}, "no recording time: length uncertain"},
      {"T f0 f f2 .", {{0, 4, true, BLANK, ClipDoubt::NO_TIME}}, "one frame without time"},
      {"T f0 f1 x f2 f3", {{0, 3, true, TRAILER, SURE}}, "a foreign trailer ends it"},
      {"T f0 _ f1 f2 .", {{0, 2, true, BLANK, SURE}}, "an unwritten cluster ends it; two frames alone are not claimed"},
      {"T T f0 f1", {{1, 3, true, CARD, SURE}}, "a title without frames is no clip"},
      {". f7 f0 f1 f2 .", {{1, 4, false, BLANK, SURE}}, "untitled, starting after nothing, running on"},
      {"f9 f0 f1", {{0, 3, false, CARD, SURE}}, "untitled at the card's start"},
      {"x f9 f0 f1 T f0", {{1, 3, false, TITLE, SURE}, {4, 2, true, CARD, SURE}}, "untitled after a foreign trailer"},
      {". f7 f0 f90 .", {}, "untitled with a break: ambiguous"},
      {". f7 f f .", {}, "untitled without recording times"},
      {". f7 f0 .", {}, "untitled, one step too short to tell"},
      {"T f0 f1 f2 f80 f81 f82 .", {{0, 4, true, BREAK, SURE}}, "untitled after a break is an older clip's rest"},
  };
  for (const auto& c : cases) {
    std::vector<FoundClip> found = Find(c.card);
    ASSERT_EQ(found.size(), c.clips.size()) << c.why;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Expected& want = c.clips[i];
      EXPECT_EQ(found[i].start, want.start) << c.why;
      EXPECT_EQ(found[i].length, want.length) << c.why;
      EXPECT_EQ(found[i].titled, want.titled) << c.why;
      EXPECT_EQ(found[i].end, want.end) << c.why;
      EXPECT_EQ(found[i].doubt, want.doubt) << c.why;
      if (want.titled) {
        EXPECT_EQ(found[i].info.GetName(), "clip" + std::to_string(want.start)) << c.why;
      }
    }
  }
}

TEST(ClipFinderTest, KeepsABoundedNumberOfClips) {
  std::string card;
  for (int i = 0; i < 300; ++i) card += "T f0 ";
  std::vector<FoundClip> found = Find(card);
  EXPECT_EQ(found.size(), MAX_FOUND_CLIPS);
  EXPECT_EQ(found.back().start, static_cast<std::int32_t>(2 * (MAX_FOUND_CLIPS - 1)));
}

TEST(ClipFinderTest, TitleTrailersAreExactlyWhatTheProgramWrites) {
  auto trailer = [](auto change) {
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName("Sunset");
    info.year = 2004;
    info.month = 7;
    info.day = 9;
    std::vector<std::uint8_t> bytes(CLUSTER_TRAILER_SIZE, 0);
    WriteClipInfo(info, bytes.data());
    change(bytes);
    return bytes;
  };
  const struct {
    std::vector<std::uint8_t> bytes;
    bool title;
    const char* why;
  } cases[] = {
      {trailer([](auto&) {}), true, "as written"},
      {trailer([](auto& b) { b[70] = 0; }), true, "a date that is all zero but for the year"},
      {trailer([](auto& b) { b[0] ^= 1; }), false, "another magic"},
      {trailer([](auto& b) { b[70] = 13; }), false, "month 13"},
      {trailer([](auto& b) { b[74] = 32; }), false, "day 32"},
      {trailer([](auto& b) { b[72] = 1; }), false, "a day of the week"},
      {trailer([](auto& b) { b[80] = 1; }), false, "a time of day"},
      {trailer([](auto& b) { b[67] = 'x'; }), false, "a name without its end"},
      {trailer([](auto& b) { b[200] = 1; }), false, "bytes after the clip info"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> head(CLUSTER_HEAD_SIZE, 0);
    ClusterEvidence evidence = ReadClusterEvidence(head.data(), c.bytes.data());
    EXPECT_EQ(evidence.kind, c.title ? ClusterKind::TITLE : ClusterKind::FOREIGN) << c.why;
    if (c.title) {
      EXPECT_EQ(evidence.info.GetName(), "Sunset");
    }
  }
}

TEST(ClipFinderTest, FramesAndBlanksByTheFrameTest) {
  std::vector<std::uint8_t> head(CLUSTER_HEAD_SIZE, 0);
  std::vector<std::uint8_t> zero(CLUSTER_TRAILER_SIZE, 0);
  EXPECT_EQ(ReadClusterEvidence(head.data(), zero.data()).kind, ClusterKind::BLANK);
  head[4320] = 0x7F;
  head[4323] = 0x50;
  EXPECT_EQ(ReadClusterEvidence(head.data(), zero.data()).kind, ClusterKind::FRAME);
}
}  // namespace
