/*
 * Converts a move journal to and from a fixed-size record of bytes and builds the names such
 * records are stored under. Encoding writes a magic, a version, the fields at fixed offsets and a
 * checksum over everything before it; decoding checks these and hands over the journal only when
 * the move itself is possible. Names start with a prefix for the card, so that its records can be
 * picked out of a list.
 */
#include "ops/MoveJournal.h"

#include <cstdio>
#include <cstring>

#include "app/ByteOrder.h"
#include "app/Crc32.h"

namespace {
constexpr char MAGIC[8] = {'V', 'N', 'T', 'R', 'L', 'M', 'O', 'V'};
constexpr std::uint32_t VERSION = 2;
// Each offset follows from the field before it: 8 bytes of magic and 4 of version put the sector
// count at 12, and its 8 bytes put the directory at 20.
constexpr std::size_t SECTORS_AT = 12;
constexpr std::size_t DIRECTORY_AT = 20;
constexpr std::size_t FIELDS_AT = DIRECTORY_AT + SECTOR_SIZE;
constexpr std::size_t IDENTITY_AT = FIELDS_AT + 5 * 4;
constexpr std::size_t MOVE_ID_AT = IDENTITY_AT + 16;

std::int32_t ReadField(const std::uint8_t* bytes, int index) {
  return static_cast<std::int32_t>(ReadLittle32(bytes + FIELDS_AT + 4 * static_cast<std::size_t>(index)));
}

// A compaction moves a clip of a slot down within the 23-bit clip length; progress counts its clusters.
bool IsPossible(const MoveJournal& journal) {
  // The sign of length is tested before the cast, which would turn a negative value into a huge
  // one. progress may equal length: of 40 clusters, 40 passes and 41 does not.
  return journal.slot >= 0 && journal.slot < SLOT_COUNT && journal.to >= 0 && journal.from > journal.to &&
         journal.length > 0 && static_cast<std::uint32_t>(journal.length) <= MAX_CLIP_CLUSTERS &&
         journal.progress >= 0 && journal.progress <= journal.length;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}
}  // namespace

std::vector<std::uint8_t> EncodeMoveJournal(const MoveJournal& journal) {
  std::vector<std::uint8_t> bytes(MOVE_JOURNAL_SIZE, 0);
  std::memcpy(bytes.data(), MAGIC, sizeof MAGIC);
  WriteLittle32(bytes.data() + 8, VERSION);
  WriteLittle64(bytes.data() + SECTORS_AT, journal.sectors);
  std::memcpy(bytes.data() + DIRECTORY_AT, journal.directory.data(), SECTOR_SIZE);
  const std::int32_t fields[] = {journal.slot, journal.from, journal.to, journal.length, journal.progress};
  for (std::size_t i = 0; i < 5; ++i) WriteLittle32(bytes.data() + FIELDS_AT + 4 * i, static_cast<std::uint32_t>(fields[i]));
  std::memcpy(bytes.data() + IDENTITY_AT, journal.identity.data(), journal.identity.size());
  WriteLittle64(bytes.data() + MOVE_ID_AT, journal.moveId);
  WriteLittle32(bytes.data() + MOVE_JOURNAL_SIZE - 4, Crc32(bytes.data(), MOVE_JOURNAL_SIZE - 4));
  return bytes;
}

JournalRead DecodeMoveJournal(const std::vector<std::uint8_t>& bytes, MoveJournal& journal) {
  // 12 bytes hold the magic and the version, which must be read before the right size is known, as
  // it depends on the version.
  if (bytes.size() < 12) return JournalRead::WRONG_SIZE;
  if (std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) return JournalRead::WRONG_MAGIC;
  std::uint32_t version = ReadLittle32(bytes.data() + 8);
  if (version != 1 && version != VERSION) return JournalRead::WRONG_VERSION;
  const std::size_t size = version == 1 ? MOVE_JOURNAL_V1_SIZE : MOVE_JOURNAL_SIZE;
  if (bytes.size() != size) return JournalRead::WRONG_SIZE;
  if (ReadLittle32(bytes.data() + size - 4) != Crc32(bytes.data(), size - 4)) return JournalRead::WRONG_CHECKSUM;
  MoveJournal read;
  read.sectors = ReadLittle64(bytes.data() + SECTORS_AT);
  std::memcpy(read.directory.data(), bytes.data() + DIRECTORY_AT, SECTOR_SIZE);
  read.slot = ReadField(bytes.data(), 0);
  read.from = ReadField(bytes.data(), 1);
  read.to = ReadField(bytes.data(), 2);
  read.length = ReadField(bytes.data(), 3);
  read.progress = ReadField(bytes.data(), 4);
  // A version 1 record has no identity or move id, so read keeps the values a new MoveJournal has.
  if (version != 1) {
    std::memcpy(read.identity.data(), bytes.data() + IDENTITY_AT, read.identity.size());
    read.moveId = ReadLittle64(bytes.data() + MOVE_ID_AT);
  }
  if (!IsPossible(read)) return JournalRead::IMPOSSIBLE_MOVE;
  // The caller's journal is left untouched until every check has passed.
  journal = read;
  return JournalRead::OK;
}

std::string MoveJournalPrefix(std::uint64_t sectors) {
  char text[32];
  std::snprintf(text, sizeof text, "move-%016llx-", static_cast<unsigned long long>(sectors));
  return text;
}

// Two digits a byte make 32 for the 16-byte identity, against 16 in the prefix made from a sector
// count, so neither prefix can begin a name of the other kind.
std::string MoveJournalPrefix(const CardIdentity& identity) {
  return "move-" + Hex(identity.data(), identity.size()) + "-";
}

std::string MoveJournalName(std::uint64_t sectors, const std::uint8_t* directory) {
  char text[24];
  std::snprintf(text, sizeof text, "%08x.journal", static_cast<unsigned>(Crc32(directory, SECTOR_SIZE)));
  return MoveJournalPrefix(sectors) + text;
}

std::string MoveJournalName(const MoveJournal& journal) {
  // Without an identity the name falls back on the sector count, and the directory's checksum
  // tells records with the same count apart.
  if (IsZeroIdentity(journal.identity)) return MoveJournalName(journal.sectors, journal.directory.data());
  char text[32];
  std::snprintf(text, sizeof text, "%016llx.journal", static_cast<unsigned long long>(journal.moveId));
  return MoveJournalPrefix(journal.identity) + text;
}
