// The directory sector: the bytes the device reads, and what the reader accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/ByteOrder.h"
#include "card/Directory.h"

namespace {
constexpr std::int32_t TOTAL = 100;  // small enough that budget rows are easy to read

// Encodes nine default slots as a valid baseline, so that a test which patches one entry knows the
// verdict comes from that entry.
std::vector<std::uint8_t> EmptySector() {
  std::vector<std::uint8_t> sector(SECTOR_SIZE);
  EncodeDirectory(std::vector<SlotInfo>(SLOT_COUNT), sector.data());
  return sector;
}

// The index is the entry's place in the sector, not its slot: the slot number is the top byte of
// word0, so the two may differ.
void SetEntry(std::vector<std::uint8_t>& sector, int index, std::uint32_t word0, std::uint32_t word1) {
  WriteBig32(sector.data() + index * 8, word0);
  WriteBig32(sector.data() + index * 8 + 4, word1);
}

// Start sectors count from the beginning of the card: cluster 5 starts at 1728283 + 282 * 5 =
// 1729693.
std::uint32_t StartSector(std::uint32_t cluster) { return DATA_AREA_SECTOR + CLUSTER_SECTORS * cluster; }
}  // namespace

TEST(DirectoryTest, EmptyDirectoryBytes) {
  std::vector<std::uint8_t> sector = EmptySector();
  for (int i = 0; i < SLOT_COUNT; ++i) {
    // The first word holds the slot number and a zero length; the second is the big-endian sector
    // 0x001A5E01 = 1728001, which marks an entry without a clip.
    const std::uint8_t expected[8] = {static_cast<std::uint8_t>(i), 0, 0, 0, 0x00, 0x1A, 0x5E, 0x01};
    EXPECT_EQ(0, std::memcmp(sector.data() + 8 * i, expected, 8)) << "entry " << i;
  }
  // Nine entries of 8 bytes end at byte 72; the rest of the sector is filled with 0xFF, not zero.
  for (std::size_t i = 72; i < SECTOR_SIZE; ++i) ASSERT_EQ(sector[i], 0xFF) << "byte " << i;
}

TEST(DirectoryTest, LoopingClipEntryBytes) {
  std::vector<SlotInfo> slots(SLOT_COUNT);
  slots[3].length = 101;
  slots[3].start = 10;
  slots[3].loop = 1;
  std::uint8_t sector[SECTOR_SIZE];
  EncodeDirectory(slots, sector);
  // The first word joins slot 3, the loop bit 0x00800000 and the length less one (101 - 1 = 0x64).
  // The start is 1728283 + 282 * 10 = 1731103 = 0x001A6A1F.
  const std::uint8_t expected[8] = {0x03, 0x80, 0x00, 0x64, 0x00, 0x1A, 0x6A, 0x1F};
  EXPECT_EQ(0, std::memcmp(sector + 24, expected, 8));
}

TEST(DirectoryTest, RoundTripKeepsSlotsAndClearsLoopOfEmptySlots) {
  std::vector<SlotInfo> slots(SLOT_COUNT);
  slots[0].loop = 1;  // an empty slot's flag never reaches the card
  // The 99 clusters from cluster 1 run exactly to the end of a 100-cluster card.
  slots[8] = {TOTAL - 1, 1, 1, {}};
  std::uint8_t sector[SECTOR_SIZE];
  EncodeDirectory(slots, sector);
  std::vector<SlotInfo> read;
  ASSERT_TRUE(DecodeDirectory(sector, TOTAL, read));
  ASSERT_EQ(read.size(), static_cast<std::size_t>(SLOT_COUNT));
  EXPECT_EQ(read[0].loop, 0);
  EXPECT_EQ(read[8].length, TOTAL - 1);
  EXPECT_EQ(read[8].start, 1);
  EXPECT_EQ(read[8].loop, 1);
}

TEST(DirectoryTest, ValidationTable) {
  struct Case {
    const char* reason;
    int index;
    std::uint32_t word0, word1;
    int index2;  // a second entry, -1 for none
    std::uint32_t word0b, word1b;
    bool valid;
  };
  // Stored lengths are one less than the real ones, so 59 and 40 mean 60 + 41 = 101 clusters, one
  // over the budget of 100, while 59 and 39 use it up exactly. The budget counts clusters without
  // looking where they lie, which is why a run past the end and two overlapping clips both pass.
  const Case cases[] = {
      {"slot byte 9", 4, 0x09000000, BLANK_FRAME_SECTOR, -1, 0, 0, false},
      {"slot byte 9 on an empty-looking entry", 0, 0xFF000000, BLANK_FRAME_SECTOR, -1, 0, 0, false},
      {"length above T", 1, 0x01000000 | TOTAL, StartSector(0), -1, 0, 0, false},
      {"second length exceeds what the first left", 1, 0x01000000 | 59, StartSector(0), 2, 0x02000000 | 40,
       StartSector(60), false},
      {"both lengths use T exactly", 1, 0x01000000 | 59, StartSector(0), 2, 0x02000000 | 39, StartSector(60), true},
      {"blank-frame start with a length", 1, 0x01000001, BLANK_FRAME_SECTOR, -1, 0, 0, false},
      {"start below the data area", 1, 0x01000000, DATA_AREA_SECTOR - 1, -1, 0, 0, false},
      {"start at the end of the data area", 1, 0x01000000, StartSector(TOTAL), -1, 0, 0, false},
      {"start in the last cluster, running past the end", 1, 0x01000009, StartSector(TOTAL - 1), -1, 0, 0, true},
      {"start off a cluster boundary", 1, 0x01000000, StartSector(5) + 7, -1, 0, 0, true},
      {"empty entry with its loop bit set", 1, 0x01800000, BLANK_FRAME_SECTOR, -1, 0, 0, true},
      {"overlapping clips are not checked", 1, 0x01000009, StartSector(0), 2, 0x02000009, StartSector(0), true},
  };
  for (const Case& test : cases) {
    std::vector<std::uint8_t> sector = EmptySector();
    SetEntry(sector, test.index, test.word0, test.word1);
    if (test.index2 >= 0) SetEntry(sector, test.index2, test.word0b, test.word1b);
    std::vector<SlotInfo> slots(SLOT_COUNT);
    slots[5].length = 77;  // must survive a failed read
    EXPECT_EQ(DecodeDirectory(sector.data(), TOTAL, slots), test.valid) << test.reason;
    if (!test.valid) {
      EXPECT_EQ(slots[5].length, 77) << test.reason;
    }
  }
}

TEST(DirectoryTest, OffBoundaryStartRoundsDown) {
  std::vector<std::uint8_t> sector = EmptySector();
  // Sector 281 is the last one inside cluster 5, the furthest a start can be off and still round
  // down to 5.
  SetEntry(sector, 1, 0x01000000, StartSector(5) + 281);
  std::vector<SlotInfo> slots;
  ASSERT_TRUE(DecodeDirectory(sector.data(), TOTAL, slots));
  EXPECT_EQ(slots[1].start, 5);
}

// The budget is charged for each entry, even when a later one replaces the slot: here 10 + 20
// clusters are counted though slot 3 ends up with 20.
TEST(DirectoryTest, LaterEntryForTheSameSlotWinsAndBothCount) {
  std::vector<std::uint8_t> sector = EmptySector();
  SetEntry(sector, 1, 0x03000000 | 9, StartSector(0));   // slot 3, 10 clusters
  SetEntry(sector, 2, 0x03000000 | 19, StartSector(20));  // slot 3 again, 20 clusters
  std::vector<SlotInfo> slots;
  ASSERT_TRUE(DecodeDirectory(sector.data(), TOTAL, slots));
  EXPECT_EQ(slots[3].length, 20);
  EXPECT_EQ(slots[3].start, 20);
  // Entries 1 and 2 both name slot 3, so nothing describes slots 1 and 2 and they read as empty.
  EXPECT_EQ(slots[1].length, 0);
  EXPECT_EQ(slots[2].length, 0);

  SetEntry(sector, 2, 0x03000000 | 90, StartSector(20));  // 10 + 91 clusters exceed T = 100
  EXPECT_FALSE(DecodeDirectory(sector.data(), TOTAL, slots));
}
