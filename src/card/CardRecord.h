// The card's own record: the 384 bytes after the blank frame in cluster -1, which the player and the
// directory never read. It gives the card a random identity and marks a compaction move while it
// runs, so that a move is finished only on the card it was cut off on, and a card whose move was cut
// off says so wherever it is opened; a card being written as a copy is marked until the copy is
// whole. Little-endian, versioned, checksummed; one writer, one reader.
#pragma once
#include <array>
#include <cstdint>

#include "card/CardLayout.h"

// The record is cluster -1's trailer, in its last sector after the last 128 bytes of the blank frame.
constexpr std::size_t CARD_RECORD_SIZE = CLUSTER_TRAILER_SIZE;
constexpr std::uint32_t CARD_RECORD_SECTOR = BLANK_FRAME_SECTOR + CLUSTER_SECTORS - 1;
constexpr std::uint64_t CARD_RECORD_SECTOR_OFFSET = static_cast<std::uint64_t>(CARD_RECORD_SECTOR) * SECTOR_SIZE;
constexpr std::size_t CARD_RECORD_IN_SECTOR = TRAILER_IN_LAST_SECTOR;

using CardIdentity = std::array<std::uint8_t, 16>;

struct CardRecord {
  CardIdentity identity {};  // random, made when the card first needs one
  // The move in progress (moving), as its journal names it: a random id, the lead slot and the moved
  // range in clusters (from > to).
  bool moving = false;
  bool copying = false;  // a whole-card copy onto this card has begun and not yet been checked
  std::uint64_t moveId = 0;
  std::int32_t slot = 0;
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t length = 0;
};

enum class CardRecordRead {
  OK,
  NONE,     // all zeros: a card formatted without a record
  FOREIGN,  // bytes that are not a record (another program's, or left over): free to be replaced
  DAMAGED,  // a record of ours that fails its checksum or names an impossible move
  NEWER,    // a record of a later version: left alone
};

using CardRecordBytes = std::array<std::uint8_t, CARD_RECORD_SIZE>;

CardRecordBytes EncodeCardRecord(const CardRecord& record);
// record is changed only when the result is OK.
CardRecordRead DecodeCardRecord(const std::uint8_t* bytes, CardRecord& record);
// A record the program may write over: anything but one of a later version.
inline bool IsReplaceable(CardRecordRead read) { return read != CardRecordRead::NEWER; }

// Puts a record (CARD_RECORD_SIZE bytes) into the bytes of its sector, the blank frame's part kept:
// the whole sector is written, so the card never takes a partial one.
void PlaceCardRecord(const std::uint8_t* record, std::uint8_t* sector);

bool IsZeroIdentity(const CardIdentity& identity);
// 16 random bytes (never all zero).
CardIdentity NewCardIdentity();
// A random move id (never 0).
std::uint64_t NewMoveId();
