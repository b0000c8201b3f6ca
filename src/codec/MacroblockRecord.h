// The encoder's working state for one visible macroblock: its place, its quantised coefficients (kept so
// that coarsening can be repeated without the colour conversion and the DCT) and its coded bits.
#pragma once
#include <array>
#include <cstdint>

#include "codec/BlockTransform.h"
#include "codec/ClockRecord.h"

enum class BlockKind { LUMA, CHROMA, TRANSPARENCY };

// Block i of a macroblock: 0-3 luma, 4 Cr, 5 Cb, 6-9 transparency.
constexpr BlockKind KindOfBlock(int block) {
  return block < 4 ? BlockKind::LUMA : (block < 6 ? BlockKind::CHROMA : BlockKind::TRANSPARENCY);
}

// AC coefficients at most this many times t are dropped when a macroblock's bits do not fit.
constexpr int ThresholdFactor(BlockKind kind) {
  return kind == BlockKind::LUMA ? 4 : (kind == BlockKind::CHROMA ? 2 : 12);
}

constexpr int MACROBLOCK_BIT_BUFFER_BYTES = 1024;  // a block adds at most 1021 bits past the 2928-bit test

struct CMacroblockRecord {
  int row = 0;
  int column = 0;
  // Ten blocks of 64 coefficients, each block in scan order.
  std::array<std::int16_t, BLOCKS_PER_MACROBLOCK * BLOCK_SAMPLES> coefficients{};
  std::array<std::uint8_t, MACROBLOCK_BIT_BUFFER_BYTES> bits{};
  int byteLength = 0;
  bool placed = false;
};

// Replaces every coefficient c by (c / step truncated) x step (coarsening step 2 and up); true when any
// coefficient changed.
bool CoarsenCoefficients(CMacroblockRecord& record, int step);

// Sets to 0 every AC coefficient at most threshold x the block kind's factor in magnitude.
void DropSmallCoefficients(CMacroblockRecord& record, int threshold);

// Macroblocks that cannot all fit into limit chunks even with every coefficient 0 (17 bytes each,
// 19 to a payload): coarsening could never end for them.
constexpr int COARSEST_MACROBLOCKS_PER_CHUNK = 19;
