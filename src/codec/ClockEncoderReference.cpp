/*
 * Codes a picture into chunks by the direct route: one pixel, coefficient and bit at a time, with
 * a linear search for each code. Macroblocks that are not wholly see-through become records in row
 * order, transformed and quantised once. Coding and packing then repeat with a growing step until
 * all records fit, or stop after the first step when they cannot. The records carry the state
 * between passes: coefficients are changed in place, and coding must precede each packing because
 * it renews the bits and the placed flags.
 */
#include "codec/ClockEncoderReference.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/ColourSpace.h"
#include "codec/MacroblockRecord.h"
#include "codec/Tables.h"

namespace {
bool IsSeeThrough(std::uint32_t pixel) { return static_cast<int>(pixel >> 24) >= SEE_THROUGH_TRANSPARENCY; }

int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

bool IsMacroblockClear(const CPicture& picture, int x0, int y0) {
  for (int y = 0; y < MACROBLOCK_SIZE; ++y) {
    for (int x = 0; x < MACROBLOCK_SIZE; ++x) {
      if (!IsSeeThrough(picture.GetPixel(x0 + x, y0 + y))) return false;
    }
  }
  return true;
}

// Colour conversion into ten blocks of samples, row-major, in block order Y0-Y3, Cr, Cb, T0-T3.
void SampleMacroblock(const CPicture& picture, int x0, int y0, int samples[BLOCKS_PER_MACROBLOCK][BLOCK_SAMPLES]) {
  for (int y = 0; y < MACROBLOCK_SIZE; ++y) {
    for (int x = 0; x < MACROBLOCK_SIZE; ++x) {
      std::uint32_t pixel = picture.GetPixel(x0 + x, y0 + y);
      // Pixel x = 9, y = 3 falls in quadrant 1 at sample 8 * 3 + 1 = 25.
      int quadrant = 2 * (y / 8) + x / 8;
      int at = 8 * (y % 8) + x % 8;
      samples[quadrant][at] = LumaFromRgb(Red(pixel), Green(pixel), Blue(pixel));
      samples[6 + quadrant][at] = static_cast<int>(pixel >> 24);
    }
  }
  for (int y = 0; y < MACROBLOCK_SIZE; y += 2) {
    for (int x = 0; x < MACROBLOCK_SIZE; x += 2) {
      int red = 0, green = 0, blue = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          std::uint32_t pixel = picture.GetPixel(x0 + x + dx, y0 + y + dy);
          red += Red(pixel);
          green += Green(pixel);
          blue += Blue(pixel);
        }
      }
      // Chroma is taken from the mean colour of 2 x 2 pixels, rounded down: 255, 255, 255 and 254
      // give 1019 / 4 = 254.
      red /= 4;
      green /= 4;
      blue /= 4;
      int at = 8 * (y / 2) + x / 2;
      samples[4][at] = RedDifferenceFromRgb(red, green, blue);
      samples[5][at] = BlueDifferenceFromRgb(red, green, blue);
    }
  }
}

void AnalyseMacroblock(const CPicture& picture, CMacroblockRecord& record) {
  const CCodecTables& tables = GetCodecTables();
  int samples[BLOCKS_PER_MACROBLOCK][BLOCK_SAMPLES];
  SampleMacroblock(picture, MACROBLOCK_SIZE * record.column, MACROBLOCK_SIZE * record.row, samples);
  for (int block = 0; block < BLOCKS_PER_MACROBLOCK; ++block) {
    // Centres the samples on zero, 0..255 becoming -128..127, for the transparency blocks too.
    for (int& sample : samples[block]) sample -= 128;
    for (int i = 0; i < BLOCK_SAMPLES; ++i) {
      // Coefficients are stored in scan order, so that runs of zeros can be counted along the
      // array; position is the row-major place, 10 splitting into 1 and 2.
      int position = tables.scanPosition[i];
      double coefficient = DirectDctCoefficient(samples[block], position / 8, position % 8);
      record.coefficients[block * BLOCK_SAMPLES + i] = static_cast<std::int16_t>(QuantiseCoefficient(coefficient, position));
    }
  }
}

// Bits into the record's buffer, most significant first.
struct CBitString {
  // Put only sets one bits, so the buffer must start zeroed.
  explicit CBitString(CMacroblockRecord& record) : m_Bytes(record.bits.data()) { record.bits.fill(0); }
  void Put(std::uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) {
      // There is no bounds check here: the buffer needs room for the block that carries the length
      // past MAX_MACROBLOCK_BITS, as CodeMacroblock looks only after each block.
      if ((bits >> i) & 1) m_Bytes[m_Length / 8] = static_cast<std::uint8_t>(m_Bytes[m_Length / 8] | (0x80 >> (m_Length % 8)));
      ++m_Length;
    }
  }
  int Length() const { return m_Length; }

private:
  std::uint8_t* m_Bytes;
  int m_Length = 0;
};

const CAcCode* FindCode(int run, int amplitude) {
  for (const CAcCode& code : AC_CODES) {
    if (code.run == run && code.amplitude == amplitude) return &code;
  }
  return nullptr;
}

void PutTableCode(CBitString& bits, const CAcCode& code) {
  // Table lengths include the sign bit when the amplitude is above 0, and codes sit at the top of
  // 16 bits. A length of 4 with a sign leaves 3 code bits, shifted down by 13.
  int codeLength = code.amplitude > 0 ? code.length - 1 : code.length;
  bits.Put(code.code >> (16 - codeLength), codeLength);
}

void CodeBlock(CBitString& bits, const std::int16_t* coefficients) {
  bits.Put(static_cast<std::uint32_t>(std::abs(coefficients[0])), 8);
  bits.Put(coefficients[0] < 0 ? 1 : 0, 1);
  int p = 1;
  while (true) {
    int zeros = 0;
    while (p + zeros < BLOCK_SAMPLES && coefficients[p + zeros] == 0) ++zeros;
    // Also reached with p = 64 after a nonzero last coefficient: the decoder demands the end code
    // even after a full block.
    if (p + zeros >= BLOCK_SAMPLES) {
      bits.Put(END_OF_BLOCK_BITS, END_OF_BLOCK_LENGTH);
      return;
    }
    int value = coefficients[p + zeros];
    std::uint32_t sign = value < 0 ? 1 : 0;
    if (const CAcCode* code = FindCode(zeros, std::abs(value))) {
      PutTableCode(bits, *code);
      bits.Put(sign, 1);
      p += zeros + 1;
    } else if (zeros == 0) {
      bits.Put(ESCAPE_AMPLITUDE_BITS, ESCAPE_LENGTH);
      bits.Put(static_cast<std::uint32_t>(std::abs(value)), 8);
      bits.Put(sign, 1);
      p += 1;
    } else {
      // Without a code for the pair, the zeros go out alone and the next turn codes the value with
      // a run of 0. One zero uses the (0, 0) code, which must exist in the table; five zeros are
      // escaped as 4. At most 62 zeros can precede a value, so six bits suffice.
      if (zeros == 1) {
        PutTableCode(bits, *FindCode(0, 0));
      } else {
        bits.Put(ESCAPE_ZEROS_BITS, ESCAPE_LENGTH);
        bits.Put(static_cast<std::uint32_t>(zeros - 1), 6);
      }
      p += zeros;
    }
  }
}

void CodeMacroblock(CMacroblockRecord& record) {
  int threshold = 0;
  bool fits = false;
  int bitLength = 0;
  while (!fits) {
    CBitString bits(record);
    fits = true;
    for (int block = 0; block < BLOCKS_PER_MACROBLOCK && fits; ++block) {
      CodeBlock(bits, record.coefficients.data() + block * BLOCK_SAMPLES);
      if (bits.Length() > MAX_MACROBLOCK_BITS) {
        // Dropping alters blocks already written, so coding restarts from the first block with a
        // fresh buffer. The dropped coefficients stay dropped for later steps.
        ++threshold;
        DropSmallCoefficients(record, threshold);
        fits = false;
      }
    }
    bitLength = bits.Length();
  }
  // Rounds up to whole bytes, 17 bits taking 3, just as the decoder does to find the next
  // macroblock.
  record.byteLength = (bitLength + 7) / 8;
  record.placed = false;
}

bool AllPlaced(const std::vector<CMacroblockRecord>& records) {
  for (const CMacroblockRecord& record : records) {
    if (!record.placed) return false;
  }
  return true;
}

// Packs the records into chunks; false when the limit is reached first. chunks: how many were written.
bool Pack(std::vector<CMacroblockRecord>& records, std::uint8_t* record, int limit, int& chunks) {
  chunks = 0;
  while (!AllPlaced(records)) {
    if (chunks == limit) return false;
    std::uint8_t payload[CHUNK_PAYLOAD_SIZE];
    int fill = 0;
    for (CMacroblockRecord& macroblock : records) {
      // One that does not fit is passed over, so smaller ones later in the list can fill the gap;
      // it is tried again in the next chunk.
      if (macroblock.placed || macroblock.byteLength > MAX_MACROBLOCK_BYTES - fill) continue;
      payload[fill] = static_cast<std::uint8_t>(macroblock.row);
      payload[fill + 1] = static_cast<std::uint8_t>(macroblock.column);
      std::memcpy(payload + fill + 2, macroblock.bits.data(), static_cast<std::size_t>(macroblock.byteLength));
      fill += 2 + macroblock.byteLength;
      macroblock.placed = true;
    }
    std::memset(payload + fill, 0xFF, static_cast<std::size_t>(CHUNK_PAYLOAD_SIZE - fill));
    WriteChunk(record, chunks, payload);
    ++chunks;
  }
  return true;
}
}  // namespace

int EncodeClockPictureReference(const CPicture& picture, std::uint8_t* record, int limit) {
  limit = ClampChunkLimit(limit);
  std::vector<CMacroblockRecord> records;
  // Row and column are stored in a byte, and row 255 marks a payload's padding.
  int rows = std::min(picture.GetHeight() / MACROBLOCK_SIZE, 255);
  int columns = std::min(picture.GetWidth() / MACROBLOCK_SIZE, 255);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (IsMacroblockClear(picture, MACROBLOCK_SIZE * column, MACROBLOCK_SIZE * row)) continue;
      CMacroblockRecord& macroblock = records.emplace_back();
      macroblock.row = row;
      macroblock.column = column;
      AnalyseMacroblock(picture, macroblock);
    }
  }
  // Too many macroblocks to fit at any step: keep the finest step's packing, which holds as many as fit.
  bool hopeless = records.size() > static_cast<std::size_t>(COARSEST_MACROBLOCKS_PER_CHUNK) * limit;
  int chunks = 0;
  for (int step = 1;; ++step) {
    for (CMacroblockRecord& macroblock : records) {
      if (step > 1) CoarsenCoefficients(macroblock, step);
      CodeMacroblock(macroblock);
    }
    // Without the hopeless test the loop would never end for too many macroblocks. A failed
    // packing leaves chunks equal to limit.
    if (Pack(records, record, limit, chunks) || hopeless) return chunks;
  }
}
