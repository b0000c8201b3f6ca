/*
 * Packs nine slots into the directory sector and unpacks them again. Each entry is two big-endian
 * words: slot number, loop bit and length - 1, then the start sector. Decoding validates all
 * entries in a first pass and fills a local table in a second, so the caller's slots change only
 * on success.
 */
#include "card/Directory.h"

#include <cstring>

#include "app/ByteOrder.h"

namespace {
constexpr std::uint32_t LOOP_BIT = 0x800000;      // bit 23 of word 0
constexpr std::uint32_t LENGTH_MASK = 0x7FFFFF;   // bits 22..0: length - 1
}

// Needs at least nine slots. Slot 2 with length 100, start 10 and loop set becomes 0x02800063 and
// 10 * 282 + 1728283 = 1731103.
void EncodeDirectory(const std::vector<SlotInfo>& slots, std::uint8_t* sector) {
  std::memset(sector, 0xFF, SECTOR_SIZE);
  for (int i = 0; i < SLOT_COUNT; ++i) {
    const SlotInfo& slot = slots[static_cast<std::size_t>(i)];
    std::uint32_t word0 = 0;
    std::uint32_t word1 = BLANK_FRAME_SECTOR;
    if (slot.length != 0) {
      word0 = (static_cast<std::uint32_t>(slot.length - 1) & LENGTH_MASK) | (slot.loop ? LOOP_BIT : 0);
      word1 = static_cast<std::uint32_t>(slot.start) * CLUSTER_SECTORS + DATA_AREA_SECTOR;
    }
    word0 |= static_cast<std::uint32_t>(i) << 24;
    WriteBig32(sector + i * DIRECTORY_ENTRY_SIZE, word0);
    WriteBig32(sector + i * DIRECTORY_ENTRY_SIZE + 4, word1);
  }
}

bool DecodeDirectory(const std::uint8_t* sector, std::int32_t totalClusters, std::vector<SlotInfo>& slots) {
  std::int64_t budget = totalClusters;
  const std::uint64_t endSector = DATA_AREA_SECTOR + static_cast<std::uint64_t>(CLUSTER_SECTORS) * totalClusters;
  for (int i = 0; i < SLOT_COUNT; ++i) {
    const std::uint8_t* entry = sector + i * DIRECTORY_ENTRY_SIZE;
    if (entry[0] >= SLOT_COUNT) return false;
    std::uint32_t length = (ReadBig32(entry) & LENGTH_MASK) + 1;
    std::uint32_t start = ReadBig32(entry + 4);
    // Length 1 at the blank frame marks an empty slot; a real one-cluster clip starts at
    // DATA_AREA_SECTOR or later.
    if (length == 1 && start == BLANK_FRAME_SECTOR) continue;
    // The budget limits the lengths' sum and the range test limits each start; where a run ends is
    // tested by MakeCopyPlan.
    if (length > budget || start < DATA_AREA_SECTOR || start >= endSector) return false;
    budget -= length;
  }
  std::vector<SlotInfo> decoded(SLOT_COUNT);
  for (int i = 0; i < SLOT_COUNT; ++i) {
    const std::uint8_t* entry = sector + i * DIRECTORY_ENTRY_SIZE;
    std::uint32_t word0 = ReadBig32(entry);
    std::uint32_t length = (word0 & LENGTH_MASK) + 1;
    std::uint32_t start = ReadBig32(entry + 4);
    if (length == 1 && start == BLANK_FRAME_SECTOR) continue;
    SlotInfo& slot = decoded[entry[0]];
    slot = SlotInfo{};
    slot.length = static_cast<std::int32_t>(length);
    slot.start = static_cast<std::int32_t>((start - DATA_AREA_SECTOR) / CLUSTER_SECTORS);
    slot.loop = (word0 & LOOP_BIT) ? 1 : 0;
  }
  slots = std::move(decoded);
  return true;
}
