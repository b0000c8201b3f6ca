// The move journal: a small self-describing record of one compaction move in progress, so that a move
// cut off by a power cut or a kill can be finished from where it got. One writer, one reader.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "card/CardLayout.h"

struct MoveJournal {
  // What it belongs to: the card's size and its directory sector as it was when the move began.
  std::uint64_t sectors = 0;
  std::array<std::uint8_t, SECTOR_SIZE> directory {};
  std::int32_t slot = 0;
  // The move, in clusters: from > to, and how many clusters have been copied and flushed.
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t length = 0;
  std::int32_t progress = 0;
};

// Little-endian: magic "VNTRLMOV", version 1, sectors (8), directory (512), slot, from, to, length,
// progress (4 each), then the CRC-32 of everything before it.
constexpr std::size_t MOVE_JOURNAL_SIZE = 8 + 4 + 8 + SECTOR_SIZE + 5 * 4 + 4;

enum class JournalRead { OK, WRONG_SIZE, WRONG_MAGIC, WRONG_VERSION, WRONG_CHECKSUM, IMPOSSIBLE_MOVE };

std::vector<std::uint8_t> EncodeMoveJournal(const MoveJournal& journal);
// Accepts only an intact record of this version whose move is one a compaction makes.
JournalRead DecodeMoveJournal(const std::vector<std::uint8_t>& bytes, MoveJournal& journal);

// Journals are named after the card they belong to, so several cards' journals can wait side by side:
// "move-<sectors, 16 hex digits>-<CRC-32 of the directory sector, 8 hex digits>.journal".
std::string MoveJournalName(std::uint64_t sectors, const std::uint8_t* directory);
// The prefix every journal of a card of this size has.
std::string MoveJournalPrefix(std::uint64_t sectors);
