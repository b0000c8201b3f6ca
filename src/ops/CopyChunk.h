// A piece of a whole-card copy as it travels from the source to every target: a run of consecutive
// units of one kind (the blank frame, clock records, or clusters of one clip) and their bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "card/CardLayout.h"

// Leaves the bytes a resize adds as they are: every byte a chunk carries is read into before anything
// looks at it, and zeroing the fresh memory of every new chunk made a small copy a third slower.
template <typename T>
struct CUninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = CUninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

enum class ChunkKind { BLANK_FRAME, CLOCK_RECORDS, CLUSTERS };

// About 1 MiB a chunk: a chunk read on one core and written on another stays in the caches, which
// 4 MiB chunks did not (they wrote 0.7 x as fast as cp).
constexpr std::int32_t CHUNK_CLUSTERS = 7;
constexpr std::int32_t CHUNK_RECORDS = 49;

struct CopyChunk {
  ChunkKind kind = ChunkKind::CLUSTERS;
  int slot = -1;                    // CLUSTERS: the clip's slot
  std::int32_t first = 0;           // CLOCK_RECORDS: first record number; CLUSTERS: first cluster on the target
  std::int32_t count = 0;           // units
  std::vector<std::uint8_t> zero;   // CLOCK_RECORDS: 1 where the record holds only zeros
  // count units; a zero record's bytes are not looked at, and a run of records that are all zero may
  // come without any
  std::vector<std::uint8_t, CUninitialisedAllocator<std::uint8_t>> bytes;
  std::uint64_t hash = 0;           // BLANK_FRAME, CLUSTERS: HashBytes of the units, made once for every target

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
