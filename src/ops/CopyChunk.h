// A piece of a whole-card copy as it travels from the source to every target: a run of consecutive
// units of one kind (the blank frame, clock records, or clusters of one clip) and their bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "card/CardLayout.h"

enum class ChunkKind { BLANK_FRAME, CLOCK_RECORDS, CLUSTERS };

constexpr std::int32_t CHUNK_CLUSTERS = 29;  // about 4 MiB a chunk
constexpr std::int32_t CHUNK_RECORDS = 203;

struct CopyChunk {
  ChunkKind kind = ChunkKind::CLUSTERS;
  int slot = -1;                    // CLUSTERS: the clip's slot
  std::int32_t first = 0;           // CLOCK_RECORDS: first record number; CLUSTERS: first cluster on the target
  std::int32_t count = 0;           // units
  std::vector<std::uint8_t> zero;   // CLOCK_RECORDS: 1 where the record holds only zeros
  std::vector<std::uint8_t> bytes;  // count units; a zero record's bytes are not looked at

  std::uint32_t UnitSize() const { return kind == ChunkKind::CLOCK_RECORDS ? CLOCK_RECORD_SIZE : CLUSTER_SIZE; }
  // Byte position of unit i on a card.
  std::uint64_t UnitOffset(std::int32_t i) const {
    if (kind == ChunkKind::CLOCK_RECORDS)
      return CLOCK_AREA_OFFSET + static_cast<std::uint64_t>(first + i) * CLOCK_RECORD_SIZE;
    return ClusterOffset(kind == ChunkKind::BLANK_FRAME ? -1 : first + i);
  }
  bool IsZero(std::int32_t i) const {
    return kind == ChunkKind::CLOCK_RECORDS && zero[static_cast<std::size_t>(i)] != 0;
  }
};
