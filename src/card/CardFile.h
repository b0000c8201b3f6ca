// Card files: one card's directory, blank frame, clock area and the clusters of its clips in one file,
// free clusters left out. One writer (EncodeCardFileHeader) and one reader (DecodeCardFileHeader,
// CheckCardFileLayout); the bytes themselves are moved by the copy operations.
//
// Layout (every number little-endian):
//   header, 64 bytes
//     0   8  magic "VINTCARD"
//     8   2  version, 1
//    10   2  header size, 64
//    12   4  part count P (4 + the number of clips, at most 13)
//    16   8  file size in bytes
//    24   4  CRC-32 of the header (this field taken as zero) and the part table
//    28  36  zero
//   part table, P entries of 32 bytes
//     0   4  kind (1 directory, 2 blank frame, 3 clock map, 4 clock records, 5 clip)
//     4   4  slot of a clip, else 0
//     8   8  offset of the part's bytes from the start of the file
//    16   8  length in bytes
//    24   4  count: stored records (map, records), clusters (clip), 1 (blank frame), 0 (directory)
//    28   4  CRC-32 of the part's bytes
//   the parts, back to back in table order:
//     directory     512 bytes: the directory sector as it is written on a restored card (clips placed
//                   from cluster 0 in slot order, loop flags of the saved card)
//     blank frame   one cluster, cluster -1 of the saved card
//     clock map     5400 bytes: bit k % 8 of byte k / 8 set when clock record k is stored; the others
//                   were all zeros
//     clock records the stored records, 20480 bytes each, in clock order
//     clips         per used slot, in slot order: all its clusters (title frame first)
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "card/CDisk.h"

constexpr std::uint8_t CARD_FILE_MAGIC[8] = {'V', 'I', 'N', 'T', 'C', 'A', 'R', 'D'};
constexpr std::uint16_t CARD_FILE_VERSION = 1;
constexpr std::size_t CARD_FILE_HEADER_SIZE = 64;
constexpr std::size_t CARD_FILE_PART_SIZE = 32;
constexpr std::size_t CARD_FILE_FIXED_PARTS = 4;
constexpr std::size_t CARD_FILE_MAX_PARTS = CARD_FILE_FIXED_PARTS + SLOT_COUNT;
constexpr std::size_t CARD_FILE_MAX_TABLE = CARD_FILE_HEADER_SIZE + CARD_FILE_MAX_PARTS * CARD_FILE_PART_SIZE;
constexpr std::size_t CLOCK_MAP_SIZE = CLOCK_RECORD_COUNT / 8;

// DIRECTORY_AS_FOUND is the one part of a directory backup (card/DirectoryBackup.h), never of a card copy.
enum class CardPartKind : std::uint32_t {
  DIRECTORY = 1, BLANK_FRAME = 2, CLOCK_MAP = 3, CLOCK_RECORDS = 4, CLIP = 5, DIRECTORY_AS_FOUND = 6
};

struct CardFilePart {
  CardPartKind kind = CardPartKind::DIRECTORY;
  std::uint32_t slot = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint32_t count = 0;
  std::uint32_t crc = 0;
};

struct CardFileHeader {
  std::uint64_t fileSize = 0;
  std::vector<CardFilePart> parts;
};

enum class CardFileCheck { OK, FOREIGN, UNKNOWN_VERSION, DAMAGED };

// Bytes of the header and a table of partCount entries.
inline std::size_t CardFileTableSize(std::size_t partCount) {
  return CARD_FILE_HEADER_SIZE + partCount * CARD_FILE_PART_SIZE;
}
// The header and the part table, checksum filled in.
std::vector<std::uint8_t> EncodeCardFileHeader(const CardFileHeader& header);
// bytes: the first min(realSize, CARD_FILE_MAX_TABLE) bytes of a file of realSize bytes. Checks the
// magic, the version, the checksum, and that the parts follow each other in table order and
// fill the file exactly; nothing is allocated beyond the table.
CardFileCheck DecodeCardFileHeader(const std::uint8_t* bytes, std::size_t size, std::uint64_t realSize,
                                   CardFileHeader& header);
// The decoded parts against the directory part and the clock map part: one clip part per used slot
// with its length, clips placed from cluster 0 in slot order, as many records as the map lists. On
// success slots holds the directory's nine slots (clip info zero).
bool CheckCardFileLayout(const CardFileHeader& header, const std::uint8_t* directory, const std::uint8_t* clockMap,
                         std::vector<SlotInfo>& slots);

// Clock map bits.
inline bool IsRecordStored(const std::uint8_t* map, int k) { return (map[k / 8] >> (k % 8)) & 1; }
inline void SetRecordStored(std::uint8_t* map, int k) {
  map[k / 8] = static_cast<std::uint8_t>(map[k / 8] | (1 << (k % 8)));
}

