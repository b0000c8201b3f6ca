/*
 * Wraps a directory sector in a one-part card file and takes it out again. Decoding leans on the
 * encoder: it rebuilds the file from the stored sector and cluster count and accepts only
 * identical bytes, so a change to the encoder also changes which existing backups are accepted.
 */
#include "card/DirectoryBackup.h"

#include <cstring>

#include "app/ByteOrder.h"
#include "app/Crc32.h"

namespace {
constexpr std::size_t PART_COUNT_OFFSET = 12;
constexpr std::size_t VERSION_OFFSET = 8;
constexpr std::size_t ENTRY_COUNT_OFFSET = 24;  // of a part entry: here the card's total clusters

CardFileHeader BackupHeader(const std::uint8_t* sector, std::int32_t totalClusters) {
  CardFilePart part;
  part.kind = CardPartKind::DIRECTORY_AS_FOUND;
  part.offset = CardFileTableSize(1);
  part.length = SECTOR_SIZE;
  part.count = static_cast<std::uint32_t>(totalClusters);
  part.crc = Crc32(sector, SECTOR_SIZE);
  CardFileHeader header;
  header.fileSize = DIRECTORY_BACKUP_SIZE;
  header.parts.push_back(part);
  return header;
}
}  // namespace

std::vector<std::uint8_t> EncodeDirectoryBackup(const std::uint8_t* sector, std::int32_t totalClusters) {
  std::vector<std::uint8_t> bytes = EncodeCardFileHeader(BackupHeader(sector, totalClusters));
  bytes.insert(bytes.end(), sector, sector + SECTOR_SIZE);
  return bytes;
}

// The size test comes first because the later reads reach into the header and the one part entry.
// Checksums are not looked at here, so true tells the kind of file, not that it is whole.
bool IsDirectoryBackup(const std::uint8_t* bytes, std::size_t size) {
  return size >= CardFileTableSize(1) && std::memcmp(bytes, CARD_FILE_MAGIC, sizeof CARD_FILE_MAGIC) == 0 &&
         ReadLittle32(bytes + PART_COUNT_OFFSET) == 1 &&
         ReadLittle32(bytes + CARD_FILE_HEADER_SIZE) == static_cast<std::uint32_t>(CardPartKind::DIRECTORY_AS_FOUND);
}

CardFileCheck DecodeDirectoryBackup(const std::uint8_t* bytes, std::size_t size, std::uint64_t realSize,
                                    std::uint8_t* sector, std::int32_t& totalClusters) {
  if (!IsDirectoryBackup(bytes, size)) return CardFileCheck::FOREIGN;
  if (ReadLittle16(bytes + VERSION_OFFSET) != CARD_FILE_VERSION) return CardFileCheck::UNKNOWN_VERSION;
  if (realSize != DIRECTORY_BACKUP_SIZE || size != DIRECTORY_BACKUP_SIZE) return CardFileCheck::DAMAGED;
  const std::uint8_t* stored = bytes + CardFileTableSize(1);
  std::uint32_t clusters = ReadLittle32(bytes + CARD_FILE_HEADER_SIZE + ENTRY_COUNT_OFFSET);
  // Compared unsigned before the cast: a stored 0xFFFFFFFF would otherwise become -1 clusters.
  if (clusters > static_cast<std::uint32_t>(MAX_ADDRESSABLE_CLUSTERS)) return CardFileCheck::DAMAGED;
  // The one writer's bytes again: header, checksums and every zero field at once.
  std::vector<std::uint8_t> again = EncodeDirectoryBackup(stored, static_cast<std::int32_t>(clusters));
  if (std::memcmp(again.data(), bytes, DIRECTORY_BACKUP_SIZE) != 0) return CardFileCheck::DAMAGED;
  // The outputs are filled only after the last check, so a refused file leaves the caller's sector
  // and totalClusters as they were.
  std::memcpy(sector, stored, SECTOR_SIZE);
  totalClusters = static_cast<std::int32_t>(clusters);
  return CardFileCheck::OK;
}
