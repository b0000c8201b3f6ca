// The card file's header and part table, and the cross-checks of its directory and clock map.
#include "app/Crc32.h"
#include "card/CardFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "card/CopyPlan.h"
#include "card/Directory.h"

namespace {
// A layout with two clips (slots 1 and 4) and three stored records; offsets follow each other.
CardFileHeader MakeHeader() {
  CardFileHeader header;
  auto add = [&](CardPartKind kind, std::uint32_t slot, std::uint64_t length, std::uint32_t count) {
    // The first part starts right after a table of six entries, so the 6 must match the number of
    // add calls below; each later part starts where the one before ends.
    std::uint64_t offset =
        header.parts.empty() ? CardFileTableSize(6) : header.parts.back().offset + header.parts.back().length;
    header.parts.push_back({kind, slot, offset, length, count, 0});
  };
  add(CardPartKind::DIRECTORY, 0, SECTOR_SIZE, 0);
  add(CardPartKind::BLANK_FRAME, 0, CLUSTER_SIZE, 1);
  add(CardPartKind::CLOCK_MAP, 0, CLOCK_MAP_SIZE, 3);
  // The map and the records both carry the count 3, and the length is exactly three record sizes.
  add(CardPartKind::CLOCK_RECORDS, 0, 3 * CLOCK_RECORD_SIZE, 3);
  add(CardPartKind::CLIP, 1, 5 * CLUSTER_SIZE, 5);
  add(CardPartKind::CLIP, 4, 2 * CLUSTER_SIZE, 2);
  header.fileSize = header.parts.back().offset + header.parts.back().length;
  return header;
}

// Encodes a header and decodes it again, with the file's real size given apart from the size in
// the header so that the two can disagree.
CardFileCheck Decode(const CardFileHeader& header, std::uint64_t realSize) {
  std::vector<std::uint8_t> bytes = EncodeCardFileHeader(header);
  CardFileHeader decoded;
  return DecodeCardFileHeader(bytes.data(), bytes.size(), realSize, decoded);
}
}  // namespace

TEST(CardFileTest, CrcIsTheZipOne) {
  const char* text = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
  // Continued in pieces gives the same.
  std::uint32_t crc = Crc32(reinterpret_cast<const std::uint8_t*>(text), 4);
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(text) + 4, 5, crc), 0xCBF43926u);
}

TEST(CardFileTest, HeaderRoundTripsAndEveryInconsistentTableIsDamaged) {
  CardFileHeader header = MakeHeader();
  std::vector<std::uint8_t> bytes = EncodeCardFileHeader(header);
  CardFileHeader decoded;
  ASSERT_EQ(DecodeCardFileHeader(bytes.data(), bytes.size(), header.fileSize, decoded), CardFileCheck::OK);
  // Stops before parts[5] is read from a shorter table.
  ASSERT_EQ(decoded.parts.size(), 6u);
  EXPECT_EQ(decoded.parts[5].slot, 4u);
  EXPECT_EQ(decoded.parts[5].offset, header.parts[5].offset);

  struct Case {
    const char* why;
    std::function<void(CardFileHeader&)> change;
  } cases[] = {
      {"another size in the header", [](CardFileHeader& h) { h.fileSize += 1; }},
      {"a gap between parts", [](CardFileHeader& h) { h.parts[4].offset += 1; }},
      {"blank frame and directory swapped", [](CardFileHeader& h) { std::swap(h.parts[0].kind, h.parts[1].kind); }},
      {"a clip longer than its count", [](CardFileHeader& h) { h.parts[4].count = 4; }},
      {"records not a whole number", [](CardFileHeader& h) { h.parts[3].length -= 1; }},
      {"clip slots out of order", [](CardFileHeader& h) { h.parts[5].slot = 1; }},
      {"a slot past 8", [](CardFileHeader& h) { h.parts[5].slot = 9; }},
      {"too many parts", [](CardFileHeader& h) { h.parts.resize(CARD_FILE_MAX_PARTS + 1, h.parts.back()); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a good header, so its one change is the cause of the failure.
    CardFileHeader changed = MakeHeader();
    c.change(changed);
    // The real size stays that of the unchanged header; in the first case the header therefore
    // claims one byte more than the file has.
    EXPECT_EQ(Decode(changed, header.fileSize), CardFileCheck::DAMAGED) << c.why;
  }
  EXPECT_EQ(Decode(header, header.fileSize + 1), CardFileCheck::DAMAGED) << "bytes after the last part";
  bytes[8] = 2;
  EXPECT_EQ(DecodeCardFileHeader(bytes.data(), bytes.size(), header.fileSize, decoded), CardFileCheck::UNKNOWN_VERSION);
  // bytes[8] still holds 2, so FOREIGN has to win: the start of the file is judged before its
  // version.
  bytes[0] = 'X';
  EXPECT_EQ(DecodeCardFileHeader(bytes.data(), bytes.size(), header.fileSize, decoded), CardFileCheck::FOREIGN);
}

TEST(CardFileTest, DirectoryAndMapMustMatchTheParts) {
  CardFileHeader header = MakeHeader();
  std::vector<SlotInfo> slots(SLOT_COUNT);
  // Five clusters from 0, with loop set; slot 4 then takes two clusters from 5, directly behind,
  // as the two clip parts say.
  slots[1] = {5, 0, 1, {}};
  slots[4] = {2, 5, 0, {}};
  std::uint8_t directory[SECTOR_SIZE];
  EncodeDirectory(slots, directory);
  std::vector<std::uint8_t> map(CLOCK_MAP_SIZE, 0);
  for (int k : {0, 937, 43199}) SetRecordStored(map.data(), k);
  std::vector<SlotInfo> read;
  ASSERT_TRUE(CheckCardFileLayout(header, directory, map.data(), read));
  EXPECT_EQ(read[1].loop, 1);
  EXPECT_EQ(read[4].start, 5);

  // Record 1 joins 0, 937 and 43199, while the header still counts three.
  SetRecordStored(map.data(), 1);
  EXPECT_FALSE(CheckCardFileLayout(header, directory, map.data(), read)) << "four records in the map, three stored";
  // Puts the map right again, so the cases below fail because of the directory alone.
  map.assign(CLOCK_MAP_SIZE, 0);
  for (int k : {0, 937, 43199}) SetRecordStored(map.data(), k);
  struct Case {
    const char* why;
    std::function<void(std::vector<SlotInfo>&)> change;
  } cases[] = {
      {"not compacted", [](std::vector<SlotInfo>& s) { s[4].start = 6; }},
      {"a clip part for an empty slot", [](std::vector<SlotInfo>& s) { s[4] = {}; }},
      {"another length than its part", [](std::vector<SlotInfo>& s) { s[1].length = 4; }},
  };
  for (const Case& c : cases) {
    std::vector<SlotInfo> changed = slots;
    c.change(changed);
    EncodeDirectory(changed, directory);
    EXPECT_FALSE(CheckCardFileLayout(header, directory, map.data(), read)) << c.why;
  }
  // The last case left its changed directory in the buffer, so the good one is encoded again
  // before a single byte is altered.
  EncodeDirectory(slots, directory);
  directory[100] = 0;
  EXPECT_FALSE(CheckCardFileLayout(header, directory, map.data(), read)) << "bytes after the entries must be 0xFF";
}

TEST(CardFileTest, PlansPlaceClipsFromClusterZeroAndRefuseBadDirectories) {
  std::vector<SlotInfo> slots(SLOT_COUNT);
  slots[0] = {3, 300, 1, {}};
  slots[2] = {5, 20, 0, {}};
  CardCopyPlan plan;
  int bad = -1, other = -1;
  ASSERT_EQ(MakeCopyPlan(slots, 400, plan, bad, other), PlanProblem::NONE);
  EXPECT_EQ(plan.needClusters, 8);
  EXPECT_EQ(plan.slotTable[0].start, 0);
  // Placed in slot order, not by source position: slot 0 takes clusters 0 to 2, so slot 2 starts
  // at 3 although its clip lies earlier on the source card.
  EXPECT_EQ(plan.slotTable[2].start, 3);
  EXPECT_EQ(plan.sourceStarts[0], 300);
  // The clip of slot 0 covers clusters 300 to 302, but a card of 302 clusters ends at 301.
  EXPECT_EQ(MakeCopyPlan(slots, 302, plan, bad, other), PlanProblem::OUTSIDE_CARD);
  EXPECT_EQ(bad, 0);
  // Covers clusters 24 to 33, while slot 2 covers 20 to 24; sharing cluster 24 alone is enough for
  // an overlap.
  slots[5] = {10, 24, 0, {}};
  EXPECT_EQ(MakeCopyPlan(slots, 400, plan, bad, other), PlanProblem::OVERLAP);
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(other, 5);
}
