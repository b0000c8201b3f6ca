/*
 * Converts the header and part table of a card file to bytes and back, and checks them against the
 * directory and clock map stored with them. Encoding fills in the checksum last; decoding goes
 * from the magic through version, sizes and checksum to the single parts, and stops at the first
 * mismatch. CheckCardFileLayout takes a decoded header and accepts the directory only if it
 * describes the same clips. Both checks fill their output only on success.
 */
#include "card/CardFile.h"

#include <array>
#include <cstring>

#include "app/ByteOrder.h"
#include "app/Crc32.h"
#include "card/Directory.h"

namespace {
constexpr std::size_t CHECKSUM_FIELD = 24;

// The checksum covers the whole table with its own four bytes counted as zeros. Encoding and
// decoding therefore get the same value, whether or not the field is already filled in.
std::uint32_t TableChecksum(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t zero[4] = {};
  std::uint32_t crc = Crc32(bytes, CHECKSUM_FIELD);
  crc = Crc32(zero, sizeof zero, crc);
  return Crc32(bytes + CHECKSUM_FIELD + 4, size - CHECKSUM_FIELD - 4, crc);
}

// The kind and the byte length a part must have at position index of a table of partCount entries.
bool IsPartShapeValid(const CardFilePart& part, std::size_t index) {
  // The first four positions have a fixed kind; from index 4 on, each part is a clip.
  switch (index) {
    case 0: return part.kind == CardPartKind::DIRECTORY && part.length == SECTOR_SIZE && part.count == 0;
    case 1: return part.kind == CardPartKind::BLANK_FRAME && part.length == CLUSTER_SIZE && part.count == 1;
    case 2:
      return part.kind == CardPartKind::CLOCK_MAP && part.length == CLOCK_MAP_SIZE && part.count <= CLOCK_RECORD_COUNT;
    case 3:
      // Widened before multiplying, so that a large count cannot wrap in 32 bits and match a wrong
      // length.
      return part.kind == CardPartKind::CLOCK_RECORDS &&
             part.length == static_cast<std::uint64_t>(part.count) * CLOCK_RECORD_SIZE;
    default:
      return part.kind == CardPartKind::CLIP && part.slot < SLOT_COUNT && part.count >= 1 &&
             part.count <= MAX_CLIP_CLUSTERS && part.length == static_cast<std::uint64_t>(part.count) * CLUSTER_SIZE;
  }
}
}  // namespace

std::vector<std::uint8_t> EncodeCardFileHeader(const CardFileHeader& header) {
  std::vector<std::uint8_t> bytes(CardFileTableSize(header.parts.size()), 0);
  std::memcpy(bytes.data(), CARD_FILE_MAGIC, sizeof CARD_FILE_MAGIC);
  WriteLittle16(bytes.data() + 8, CARD_FILE_VERSION);
  WriteLittle16(bytes.data() + 10, CARD_FILE_HEADER_SIZE);
  WriteLittle32(bytes.data() + 12, static_cast<std::uint32_t>(header.parts.size()));
  WriteLittle64(bytes.data() + 16, header.fileSize);
  for (std::size_t i = 0; i < header.parts.size(); ++i) {
    const CardFilePart& part = header.parts[i];
    // The size of a table with i entries is also the offset of entry i.
    std::uint8_t* entry = bytes.data() + CardFileTableSize(i);
    WriteLittle32(entry, static_cast<std::uint32_t>(part.kind));
    WriteLittle32(entry + 4, part.slot);
    WriteLittle64(entry + 8, part.offset);
    WriteLittle64(entry + 16, part.length);
    WriteLittle32(entry + 24, part.count);
    WriteLittle32(entry + 28, part.crc);
  }
  // Must come after the other fields are written, since the checksum covers them.
  WriteLittle32(bytes.data() + CHECKSUM_FIELD, TableChecksum(bytes.data(), bytes.size()));
  return bytes;
}

CardFileCheck DecodeCardFileHeader(const std::uint8_t* bytes, std::size_t size, std::uint64_t realSize,
                                   CardFileHeader& header) {
  if (size < sizeof CARD_FILE_MAGIC || std::memcmp(bytes, CARD_FILE_MAGIC, sizeof CARD_FILE_MAGIC) != 0) {
    return CardFileCheck::FOREIGN;
  }
  if (size < CARD_FILE_HEADER_SIZE) return CardFileCheck::DAMAGED;
  // Tested before the header size and the other fields, so a file with another version is reported
  // as such and not as damaged.
  if (ReadLittle16(bytes + 8) != CARD_FILE_VERSION) return CardFileCheck::UNKNOWN_VERSION;
  std::uint32_t count = ReadLittle32(bytes + 12);
  // The order matters: count is held to its limits before it sizes the table, and the table must
  // fit in size before the checksum reads it.
  if (ReadLittle16(bytes + 10) != CARD_FILE_HEADER_SIZE || count < CARD_FILE_FIXED_PARTS ||
      count > CARD_FILE_MAX_PARTS || size < CardFileTableSize(count) || ReadLittle64(bytes + 16) != realSize) {
    return CardFileCheck::DAMAGED;
  }
  std::size_t tableSize = CardFileTableSize(count);
  if (ReadLittle32(bytes + CHECKSUM_FIELD) != TableChecksum(bytes, tableSize)) return CardFileCheck::DAMAGED;
  CardFileHeader decoded;
  decoded.fileSize = realSize;
  // Where the next part has to begin. Parts follow the table without gaps or overlaps: after a
  // part at offset 4096 with length 512, the next must start at 4608.
  std::uint64_t next = tableSize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes + CardFileTableSize(i);
    CardFilePart part;
    part.kind = static_cast<CardPartKind>(ReadLittle32(entry));
    part.slot = ReadLittle32(entry + 4);
    part.offset = ReadLittle64(entry + 8);
    part.length = ReadLittle64(entry + 16);
    part.count = ReadLittle32(entry + 24);
    part.crc = ReadLittle32(entry + 28);
    // The length is compared with the bytes that remain instead of being added to next, because a
    // sum with a huge length could wrap.
    if (!IsPartShapeValid(part, i) || part.offset != next || part.length > realSize - next) {
      return CardFileCheck::DAMAGED;
    }
    // Clip slots must rise strictly, which also rules out a slot used twice. The first clip is
    // exempt, as the part before it is not a clip.
    if (i > CARD_FILE_FIXED_PARTS && part.slot <= decoded.parts.back().slot) return CardFileCheck::DAMAGED;
    next += part.length;
    decoded.parts.push_back(part);
  }
  // Bytes left over after the last part also make the file damaged.
  if (next != realSize) return CardFileCheck::DAMAGED;
  header = std::move(decoded);
  return CardFileCheck::OK;
}

bool CheckCardFileLayout(const CardFileHeader& header, const std::uint8_t* directory, const std::uint8_t* clockMap,
                         std::vector<SlotInfo>& slots) {
  if (header.parts.size() < CARD_FILE_FIXED_PARTS) return false;
  int stored = 0;
  for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) stored += IsRecordStored(clockMap, k) ? 1 : 0;
  // Part 3 holds the clock records; its count must equal the number of records the map marks as
  // stored.
  if (static_cast<std::uint32_t>(stored) != header.parts[3].count) return false;
  std::int64_t clusters = 0;
  for (std::size_t i = CARD_FILE_FIXED_PARTS; i < header.parts.size(); ++i) clusters += header.parts[i].count;
  // Summed in 64 bits because DecodeDirectory takes the total as a signed 32-bit number.
  if (clusters > INT32_MAX) return false;
  std::vector<SlotInfo> decoded;
  if (!DecodeDirectory(directory, static_cast<std::int32_t>(clusters), decoded)) return false;
  // Exactly the clip parts' slots are used, each as long as its part, placed one after the other.
  std::size_t part = CARD_FILE_FIXED_PARTS;
  // Clips must lie end to end from cluster 0: with lengths 10 and 5, the starts have to be 0 and
  // 10.
  std::int32_t start = 0;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotInfo& info = decoded[static_cast<std::size_t>(slot)];
    if (info.length == 0) continue;
    if (part >= header.parts.size() || header.parts[part].slot != static_cast<std::uint32_t>(slot) ||
        header.parts[part].count != static_cast<std::uint32_t>(info.length) || info.start != start) {
      return false;
    }
    start += info.length;
    ++part;
  }
  // Parts left over here are clips that the directory does not list.
  if (part != header.parts.size()) return false;
  // The sector is the one a restore writes: nothing else may hide in it.
  std::uint8_t again[SECTOR_SIZE];
  EncodeDirectory(decoded, again);
  if (std::memcmp(again, directory, SECTOR_SIZE) != 0) return false;
  slots = std::move(decoded);
  return true;
}
