// The production clock picture encoder: the same bytes as the reference encoder, faster (separable DCT
// with an exact fallback, table lookups, word-wide bit output, and a memory of recently coded
// macroblocks: consecutive clock pictures repeat most of theirs). Holds its buffers between calls.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "clock/CClockRenderer.h"
#include "clock/CPicture.h"
#include "codec/ClockRecord.h"
#include "codec/MacroblockRecord.h"

class CClockEncoder {
public:
  // Writes chunks 0..n-1 into record (20480 bytes) and returns n (0..limit, limit at most 53). Bytes
  // from 380 n up to 380 x limit may hold chunks of an abandoned step: the caller fills from 380 n with
  // 0xFF. A picture with more visible macroblocks than can ever fit gets the limit's worth of them.
  int Encode(const CPicture& picture, std::uint8_t* record, int limit = MAX_CHUNKS);
  // The same, for a picture that is see-through outside drawnRows (one span per pixel row): only the
  // macroblocks those spans reach are examined.
  int Encode(const CPicture& picture, const std::vector<ClockSpan>& drawnRows, std::uint8_t* record,
             int limit = MAX_CHUNKS);

  // The quantisation step of the last Encode (1 when no coarsening was needed; 0 without macroblocks).
  int GetLastStep() const { return m_LastStep; }
  int GetLastMacroblockCount() const { return m_Count; }
  // Of the last Encode's macroblocks, how many were taken from the memory of earlier pictures.
  int GetLastReusedCount() const { return m_Reused; }

private:
  void FindVisibleMacroblocks(const CPicture& picture, const std::vector<ClockSpan>* drawnRows);
  int EncodeVisible(const CPicture& picture, std::uint8_t* record, int limit);
  // quadrantDonors[q]: coefficients of a macroblock with the same pixels in quadrant q, or null.
  void AnalyseMacroblock(const CPicture& picture, CMacroblockRecord& record, const std::int16_t* const* quadrantDonors);
  void TransformBlock(const int* samples, std::int16_t* coefficients);
  bool Pack(std::uint8_t* record, int limit, int& chunks);
  void CodeFirstStep(const CPicture& picture, CMacroblockRecord& record);

  // A macroblock's pixels and its record as coded at the first step: the same pixels always give the
  // same coefficients and bits, so the analysis, the transform and the coding can be skipped.
  struct CKnownMacroblock {
    std::array<std::uint32_t, MACROBLOCK_SIZE * MACROBLOCK_SIZE> pixels{};
    std::array<std::int16_t, BLOCKS_PER_MACROBLOCK * BLOCK_SAMPLES> coefficients{};
    std::array<std::uint8_t, MAX_MACROBLOCK_BYTES> bits{};  // a coded macroblock fits a payload
    int byteLength = 0;
    bool dropped = false;  // coefficients dropped to fit: they are no longer the transform's
    std::uint32_t lastUse = 0;
  };
  static constexpr int KNOWN_PER_PLACE = 4;  // a place shows a few contents in turn as hands pass
  std::deque<CKnownMacroblock> m_Known;       // grows only with places first seen
  std::vector<int> m_KnownIndex;              // KNOWN_PER_PLACE per macroblock place, -1 unused
  int m_KnownWidth = 0;
  int m_KnownHeight = 0;
  std::uint32_t m_Clock = 0;
  int m_Reused = 0;

  std::vector<CMacroblockRecord> m_Records;  // the first m_Count are in use
  int m_Count = 0;
  int m_LastStep = 0;
  std::vector<int> m_Unplaced;
  std::vector<std::uint32_t> m_RowMask;      // per macroblock column: AND of its pixels in the current row
};

// Encodes picture into record with a per-thread encoder; see CClockEncoder::Encode.
int EncodeClockPicture(const CPicture& picture, std::uint8_t* record, int limit = MAX_CHUNKS);
