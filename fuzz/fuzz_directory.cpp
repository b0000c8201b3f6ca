// The directory sector of a card: any 512 bytes, any cluster count.
#include <cstring>
#include <vector>

#include "app/ByteOrder.h"
#include "card/Directory.h"

// Splits the input into a cluster count and a sector, and encodes again the slots that decode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Clearing the top bit keeps the count from going negative: 0xFFFFFFFF becomes 2147483647.
  std::int32_t totalClusters = static_cast<std::int32_t>(ReadLittle32(data) & 0x7FFFFFFF);
  std::uint8_t sector[SECTOR_SIZE] = {};
  // Short input leaves the sector's tail zero.
  std::memcpy(sector, data + 4, std::min<std::size_t>(size - 4, SECTOR_SIZE));
  std::vector<SlotInfo> slots;
  if (DecodeDirectory(sector, totalClusters, slots)) {
    std::uint8_t again[SECTOR_SIZE];
    EncodeDirectory(slots, again);
  }
  return 0;
}
