// The production clock picture encoder: the same bytes as the reference encoder, faster (separable DCT
// with an exact fallback, table lookups, word-wide bit output). Holds its scratch buffers between calls,
// so encoding the 43200 pictures of a clock allocates nothing after the first.
#pragma once
#include <cstdint>
#include <vector>

#include "clock/CPicture.h"
#include "codec/ClockRecord.h"
#include "codec/MacroblockRecord.h"

class CClockEncoder {
public:
  // Writes chunks 0..n-1 into record (20480 bytes) and returns n (0..limit, limit at most 53). Bytes
  // from 380 n up to 380 x limit may hold chunks of an abandoned step: the caller fills from 380 n with
  // 0xFF. A picture with more visible macroblocks than can ever fit gets the limit's worth of them.
  int Encode(const CPicture& picture, std::uint8_t* record, int limit = MAX_CHUNKS);

  // The quantisation step of the last Encode (1 when no coarsening was needed; 0 without macroblocks).
  int GetLastStep() const { return m_LastStep; }
  int GetLastMacroblockCount() const { return m_Count; }

private:
  void FindVisibleMacroblocks(const CPicture& picture);
  void AnalyseMacroblock(const CPicture& picture, CMacroblockRecord& record);
  void TransformBlock(const int* samples, std::int16_t* coefficients);
  bool Pack(std::uint8_t* record, int limit, int& chunks);

  std::vector<CMacroblockRecord> m_Records;  // the first m_Count are in use
  int m_Count = 0;
  int m_LastStep = 0;
  std::vector<int> m_Unplaced;
  std::vector<std::uint32_t> m_RowMask;      // per macroblock column: AND of its pixels in the current row
};

// Encodes picture into record with a per-thread encoder; see CClockEncoder::Encode.
int EncodeClockPicture(const CPicture& picture, std::uint8_t* record, int limit = MAX_CHUNKS);
