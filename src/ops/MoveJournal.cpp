/*
 * Turns a move journal into a fixed-size, checksummed record and back, and builds the name it is
 * stored under. Encoding and decoding share the offsets below, so a change to the layout must be
 * made in both and needs a new VERSION. The name starts with the card's sector count, which lets a
 * reader pick out one card's journals before loading them.
 */
#include "ops/MoveJournal.h"

#include <cstdio>
#include <cstring>

#include "app/ByteOrder.h"
#include "app/Crc32.h"

namespace {
constexpr char MAGIC[8] = {'V', 'N', 'T', 'R', 'L', 'M', 'O', 'V'};
constexpr std::uint32_t VERSION = 1;
constexpr std::size_t SECTORS_AT = 12;
constexpr std::size_t DIRECTORY_AT = 20;
constexpr std::size_t FIELDS_AT = DIRECTORY_AT + SECTOR_SIZE;
constexpr std::size_t CRC_AT = MOVE_JOURNAL_SIZE - 4;

std::int32_t ReadField(const std::uint8_t* bytes, int index) {
  return static_cast<std::int32_t>(ReadLittle32(bytes + FIELDS_AT + 4 * static_cast<std::size_t>(index)));
}

// A compaction moves a clip of a slot down within the 23-bit clip length; progress counts its clusters.
bool IsPossible(const MoveJournal& journal) {
  // from must lie strictly above to. progress may equal length: then every cluster is copied and
  // only the commit is left.
  return journal.slot >= 0 && journal.slot < SLOT_COUNT && journal.to >= 0 && journal.from > journal.to &&
         journal.length > 0 && static_cast<std::uint32_t>(journal.length) <= MAX_CLIP_CLUSTERS &&
         journal.progress >= 0 && journal.progress <= journal.length;
}
}  // namespace

std::vector<std::uint8_t> EncodeMoveJournal(const MoveJournal& journal) {
  std::vector<std::uint8_t> bytes(MOVE_JOURNAL_SIZE, 0);
  std::memcpy(bytes.data(), MAGIC, sizeof MAGIC);
  WriteLittle32(bytes.data() + 8, VERSION);
  WriteLittle64(bytes.data() + SECTORS_AT, journal.sectors);
  std::memcpy(bytes.data() + DIRECTORY_AT, journal.directory.data(), SECTOR_SIZE);
  // The order is part of the format: DecodeMoveJournal reads these back by index, 0 for slot to 4
  // for progress.
  const std::int32_t fields[] = {journal.slot, journal.from, journal.to, journal.length, journal.progress};
  for (std::size_t i = 0; i < 5; ++i) WriteLittle32(bytes.data() + FIELDS_AT + 4 * i, static_cast<std::uint32_t>(fields[i]));
  // Comes last, since it covers every byte before it.
  WriteLittle32(bytes.data() + CRC_AT, Crc32(bytes.data(), CRC_AT));
  return bytes;
}

JournalRead DecodeMoveJournal(const std::vector<std::uint8_t>& bytes, MoveJournal& journal) {
  // Must come first, as the reads below use fixed offsets. An oversized record, loaded with one
  // byte too many, is refused here as well.
  if (bytes.size() != MOVE_JOURNAL_SIZE) return JournalRead::WRONG_SIZE;
  if (std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) return JournalRead::WRONG_MAGIC;
  if (ReadLittle32(bytes.data() + 8) != VERSION) return JournalRead::WRONG_VERSION;
  if (ReadLittle32(bytes.data() + CRC_AT) != Crc32(bytes.data(), CRC_AT)) return JournalRead::WRONG_CHECKSUM;
  MoveJournal read;
  read.sectors = ReadLittle64(bytes.data() + SECTORS_AT);
  std::memcpy(read.directory.data(), bytes.data() + DIRECTORY_AT, SECTOR_SIZE);
  read.slot = ReadField(bytes.data(), 0);
  read.from = ReadField(bytes.data(), 1);
  read.to = ReadField(bytes.data(), 2);
  read.length = ReadField(bytes.data(), 3);
  read.progress = ReadField(bytes.data(), 4);
  if (!IsPossible(read)) return JournalRead::IMPOSSIBLE_MOVE;
  // Assigned only once all checks have passed, so a refused record leaves the caller's journal as
  // it was.
  journal = read;
  return JournalRead::OK;
}

std::string MoveJournalPrefix(std::uint64_t sectors) {
  char text[32];
  // 4096 sectors give "move-0000000000001000-"; the fixed width keeps one card's prefix from
  // matching the start of another's.
  std::snprintf(text, sizeof text, "move-%016llx-", static_cast<unsigned long long>(sectors));
  return text;
}

// Progress is not part of the name, so saving the same move again under it replaces the earlier
// record.
std::string MoveJournalName(std::uint64_t sectors, const std::uint8_t* directory) {
  char text[24];
  std::snprintf(text, sizeof text, "%08x.journal", static_cast<unsigned>(Crc32(directory, SECTOR_SIZE)));
  return MoveJournalPrefix(sectors) + text;
}
