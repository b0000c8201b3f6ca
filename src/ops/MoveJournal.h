// The move journal: a small self-describing record of one compaction move in progress, so that a move
// cut off by a power cut or a kill can be finished from where it got. One writer, one reader.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "card/CardLayout.h"
#include "card/CardRecord.h"

struct MoveJournal {
  // What it belongs to: the card's identity and the move's id as the card's own record names them
  // (both zero on a card that cannot carry a record), the card's size, and its directory sector as it
  // was when the move began.
  CardIdentity identity {};
  std::uint64_t moveId = 0;
  std::uint64_t sectors = 0;
  std::array<std::uint8_t, SECTOR_SIZE> directory {};
  std::int32_t slot = 0;
  // The move, in clusters: from > to, and how many clusters have been copied and flushed.
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t length = 0;
  std::int32_t progress = 0;
};

// Little-endian: magic "VNTRLMOV", version, sectors (8), directory (512), slot, from, to, length,
// progress (4 each), from version 2 on the identity (16) and the move id (8), then the CRC-32 of
// everything before it. Version 1 journals (without identity) are still read.
constexpr std::size_t MOVE_JOURNAL_V1_SIZE = 8 + 4 + 8 + SECTOR_SIZE + 5 * 4 + 4;
constexpr std::size_t MOVE_JOURNAL_SIZE = MOVE_JOURNAL_V1_SIZE + 16 + 8;

enum class JournalRead { OK, WRONG_SIZE, WRONG_MAGIC, WRONG_VERSION, WRONG_CHECKSUM, IMPOSSIBLE_MOVE };

std::vector<std::uint8_t> EncodeMoveJournal(const MoveJournal& journal);
// Accepts only an intact record of a known version whose move is one a compaction makes.
JournalRead DecodeMoveJournal(const std::vector<std::uint8_t>& bytes, MoveJournal& journal);

// A journal bound to a card's identity: "move-<identity, 32 hex digits>-<move id, 16 hex digits>.journal".
// Without one, named after the card's size and directory (as version 1 named every journal):
// "move-<sectors, 16 hex digits>-<CRC-32 of the directory sector, 8 hex digits>.journal".
std::string MoveJournalName(const MoveJournal& journal);
std::string MoveJournalName(std::uint64_t sectors, const std::uint8_t* directory);
// The prefix of every journal named after a card of this size, and of every journal of this identity.
std::string MoveJournalPrefix(std::uint64_t sectors);
std::string MoveJournalPrefix(const CardIdentity& identity);
