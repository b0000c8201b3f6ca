/*
 * Packs the card's identity and the state of an unfinished move or copy into a fixed-size,
 * checksummed record, and checks such bytes when they are read back. Encoding and decoding share
 * the offsets below, so a changed offset changes the format for both. New identities and move ids
 * come from one random generator and are never zero.
 */
#include "card/CardRecord.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "app/ByteOrder.h"
#include "app/Crc32.h"

namespace {
constexpr char MAGIC[8] = {'V', 'N', 'T', 'R', 'L', 'C', 'R', 'D'};
constexpr std::uint32_t VERSION = 1;
constexpr std::uint32_t STATE_IDLE = 0;
constexpr std::uint32_t STATE_MOVING = 1;
constexpr std::uint32_t STATE_COPYING = 2;
constexpr std::size_t VERSION_AT = 8;
constexpr std::size_t IDENTITY_AT = 12;
constexpr std::size_t STATE_AT = 28;
constexpr std::size_t MOVE_ID_AT = 32;
constexpr std::size_t FIELDS_AT = 40;  // slot, from, to, length
constexpr std::size_t CRC_AT = CARD_RECORD_SIZE - 4;

std::int32_t Field(const std::uint8_t* bytes, std::size_t index) {
  return static_cast<std::int32_t>(ReadLittle32(bytes + FIELDS_AT + 4 * index));
}

// Moves go only towards lower clusters. Source and target may overlap: from 10, to 4, length 20
// passes. The card's size is not known here, so the upper end is not checked.
bool IsPossibleMove(const CardRecord& record) {
  return record.moveId != 0 && record.slot >= 0 && record.slot < SLOT_COUNT && record.to >= 0 &&
         record.from > record.to && record.length > 0;
}

// Seeded once, on first use, from two random_device draws that fill the upper and lower 32 bits.
std::mt19937_64& Generator() {
  static std::mt19937_64 generator{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  return generator;
}
}  // namespace

// Bytes not written stay zero, so an idle or copying record carries no move fields. If both flags
// are set, moving wins. The checksum comes last because it covers everything before it.
CardRecordBytes EncodeCardRecord(const CardRecord& record) {
  CardRecordBytes bytes {};
  std::memcpy(bytes.data(), MAGIC, sizeof MAGIC);
  WriteLittle32(bytes.data() + VERSION_AT, VERSION);
  std::memcpy(bytes.data() + IDENTITY_AT, record.identity.data(), record.identity.size());
  WriteLittle32(bytes.data() + STATE_AT, record.moving ? STATE_MOVING : record.copying ? STATE_COPYING : STATE_IDLE);
  if (record.moving) {
    WriteLittle64(bytes.data() + MOVE_ID_AT, record.moveId);
    const std::int32_t fields[] = {record.slot, record.from, record.to, record.length};
    for (std::size_t i = 0; i < 4; ++i) WriteLittle32(bytes.data() + FIELDS_AT + 4 * i, static_cast<std::uint32_t>(fields[i]));
  }
  WriteLittle32(bytes.data() + CRC_AT, Crc32(bytes.data(), CRC_AT));
  return bytes;
}

CardRecordRead DecodeCardRecord(const std::uint8_t* bytes, CardRecord& record) {
  if (std::all_of(bytes, bytes + CARD_RECORD_SIZE, [](std::uint8_t b) { return b == 0; })) return CardRecordRead::NONE;
  if (std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return CardRecordRead::FOREIGN;
  std::uint32_t version = ReadLittle32(bytes + VERSION_AT);
  // Decided before the checksum, since a later version may be laid out differently. Version 0
  // falls through to DAMAGED.
  if (version > VERSION) return CardRecordRead::NEWER;
  if (version != VERSION || ReadLittle32(bytes + CRC_AT) != Crc32(bytes, CRC_AT)) return CardRecordRead::DAMAGED;
  CardRecord read;
  std::memcpy(read.identity.data(), bytes + IDENTITY_AT, read.identity.size());
  std::uint32_t state = ReadLittle32(bytes + STATE_AT);
  if (state != STATE_IDLE && state != STATE_MOVING && state != STATE_COPYING) return CardRecordRead::DAMAGED;
  read.moving = state == STATE_MOVING;
  read.copying = state == STATE_COPYING;
  if (read.moving) {
    read.moveId = ReadLittle64(bytes + MOVE_ID_AT);
    read.slot = Field(bytes, 0);
    read.from = Field(bytes, 1);
    read.to = Field(bytes, 2);
    read.length = Field(bytes, 3);
    if (!IsPossibleMove(read)) return CardRecordRead::DAMAGED;
  }
  // The caller's record is written only here, so any other result leaves it as it was.
  record = read;
  return CardRecordRead::OK;
}

void PlaceCardRecord(const std::uint8_t* record, std::uint8_t* sector) {
  std::memcpy(sector + CARD_RECORD_IN_SECTOR, record, CARD_RECORD_SIZE);
}

bool IsZeroIdentity(const CardIdentity& identity) {
  return std::all_of(identity.begin(), identity.end(), [](std::uint8_t b) { return b == 0; });
}

// The zero start makes the loop run at least once, and an all-zero draw is repeated. Each draw
// fills 8 bytes, so the identity's size must be a multiple of 8.
CardIdentity NewCardIdentity() {
  CardIdentity identity {};
  while (IsZeroIdentity(identity)) {
    for (std::size_t i = 0; i < identity.size(); i += 8) WriteLittle64(identity.data() + i, Generator()());
  }
  return identity;
}

// Zero is drawn again because IsPossibleMove refuses it, and the record would then decode as
// DAMAGED.
std::uint64_t NewMoveId() {
  std::uint64_t id = 0;
  while (id == 0) id = Generator()();
  return id;
}
