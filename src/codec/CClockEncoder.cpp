/*
 * Encodes a picture into fixed-size chunks of variable-length codes. Both Encode overloads let
 * FindVisibleMacroblocks list the macroblocks that are not wholly see-through, and EncodeVisible
 * then works on the m_Records and m_Count it left. Each macroblock is analysed into ten blocks of
 * quantised coefficients, coded as bits and packed; while the chunks exceed the limit,
 * coefficients are coarsened and the changed macroblocks coded again. Contents remembered for each
 * place in the picture last from one call to the next, so unchanged macroblocks skip analysis and
 * coding.
 */
#include "codec/CClockEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codec/ColourSpace.h"
#include "codec/Tables.h"

namespace {
// The separable DCT differs from the direct sum by far less than 1e-9 (64 terms of at most 128);
// within this distance of a rounding boundary the direct sum decides.
constexpr double ROUNDING_MARGIN = 1e-7;
// BuildFastTables indexes the codes array by run and amplitude without a check, so every AC_CODES
// entry with an amplitude must stay within these two bounds.
constexpr int MAX_TABLE_RUN = 14;
constexpr int MAX_TABLE_AMPLITUDE = 22;

struct CCode {
  std::uint16_t bits = 0;   // right-aligned, sign bit slot included (0)
  std::uint8_t length = 0;  // 0: not in the table
};

struct CFastTables {
  CCode codes[MAX_TABLE_RUN + 1][MAX_TABLE_AMPLITUDE + 1];
  CCode oneZero;            // (0, 0): a single zero
  double factor[64];        // C(u) C(v) / Q(u, v) at 8 u + v
  double basis[8][8];       // a copy of the shared basis, next to the other tables
  double evenBasis[4][4];   // basis[x][2 j] and basis[x][2 j + 1] for x < 4: the row pass's halves
  double oddBasis[4][4];
  std::uint8_t scanIndex[64];
};

CFastTables BuildFastTables() {
  const CCodecTables& tables = GetCodecTables();
  CFastTables fast{};
  for (const CAcCode& code : AC_CODES) {
    // code.code is left-aligned in 16 bits and code.length counts the sign bit. A code 0xC000 of
    // length 3 would shift right by 14 to binary 11, then left by 1 to 110, where CodeBlock ORs in
    // the sign.
    int codeLength = code.amplitude > 0 ? code.length - 1 : code.length;
    CCode entry{static_cast<std::uint16_t>(code.code >> (16 - codeLength)), static_cast<std::uint8_t>(code.length)};
    if (code.amplitude > 0) entry.bits = static_cast<std::uint16_t>(entry.bits << 1);
    if (code.amplitude == 0 && code.run == 0) fast.oneZero = entry;
    if (code.amplitude > 0) fast.codes[code.run][code.amplitude] = entry;
  }
  std::memcpy(fast.basis, tables.basis, sizeof fast.basis);
  for (int x = 0; x < 4; ++x) {
    for (int j = 0; j < 4; ++j) {
      fast.evenBasis[x][j] = tables.basis[x][2 * j];
      fast.oddBasis[x][j] = tables.basis[x][2 * j + 1];
    }
  }
  for (int position = 0; position < 64; ++position) {
    int u = position / 8, v = position % 8;
    fast.factor[position] = tables.normaliser[u] * tables.normaliser[v] / tables.quantiser[position];
    fast.scanIndex[position] = static_cast<std::uint8_t>(ZIGZAG_ORDER[u][v] - 1);
  }
  return fast;
}

const CFastTables& GetFastTables() {
  // Built on first use; C++ makes this initialisation thread-safe, which matters because
  // EncodeClockPicture keeps one encoder per thread.
  static const CFastTables tables = BuildFastTables();
  return tables;
}

// Writes bits most significant first and without a bounds check. CodeMacroblock tests the length
// only after each block, so the buffer needs room for a block that runs past the limit.
class CBitWriter {
public:
  explicit CBitWriter(std::uint8_t* out) : m_Out(out) {}
  void Put(std::uint32_t bits, int length) {
    m_Accumulator = (m_Accumulator << length) | bits;
    m_Pending += length;
    m_Length += length;
    // Four bytes at a time: a put adds 17 bits at most, so no more than 48 wait in the accumulator.
    if (m_Pending >= 32) {
      m_Pending -= 32;
      // With 30 bits waiting, a put of 5 makes 35: the oldest 32 go out and 3 stay. Bits already
      // written remain higher up in the accumulator, and the cast discards them.
      std::uint32_t word = static_cast<std::uint32_t>(m_Accumulator >> m_Pending);
      for (int i = 0; i < 4; ++i) m_Out[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
      m_Out += 4;
    }
  }
  // Pads the last byte with 0 bits.
  void Finish() {
    while (m_Pending >= 8) {
      m_Pending -= 8;
      *m_Out++ = static_cast<std::uint8_t>(m_Accumulator >> m_Pending);
    }
    if (m_Pending > 0) *m_Out++ = static_cast<std::uint8_t>(m_Accumulator << (8 - m_Pending));
    m_Pending = 0;
  }
  int Length() const { return m_Length; }

private:
  std::uint8_t* m_Out;
  std::uint64_t m_Accumulator = 0;
  int m_Pending = 0;
  int m_Length = 0;
};

void CodeBlock(CBitWriter& writer, const std::int16_t* coefficients, const CFastTables& tables) {
  int dc = coefficients[0];
  // The first coefficient takes a fixed 9 bits, magnitude then sign; the clamp to 255 in
  // quantising keeps the magnitude within 8. A value of -5 becomes 5 * 2 + 1 = 11.
  writer.Put((static_cast<std::uint32_t>(std::abs(dc)) << 1) | (dc < 0 ? 1u : 0u), 9);
  // Bit i set when AC coefficient i is not zero: runs of zeros become bit scans.
  std::uint64_t nonZero = NonZeroCoefficients(coefficients) & ~std::uint64_t{1};
  int p = 1;
  while (true) {
    // p reaches 64 once the last coefficient is coded, and shifting a 64-bit value by 64 is
    // undefined, hence the test.
    std::uint64_t ahead = p < BLOCK_SAMPLES ? nonZero >> p : 0;
    if (ahead == 0) {
      writer.Put(END_OF_BLOCK_BITS, END_OF_BLOCK_LENGTH);
      return;
    }
    int zeros = std::countr_zero(ahead);
    int value = coefficients[p + zeros];
    std::uint32_t sign = value < 0 ? 1u : 0u;
    int amplitude = std::abs(value);
    // The bounds must be tested before the lookup, because an amplitude can reach 255.
    if (zeros <= MAX_TABLE_RUN && amplitude <= MAX_TABLE_AMPLITUDE && tables.codes[zeros][amplitude].length > 0) {
      const CCode& code = tables.codes[zeros][amplitude];
      writer.Put(code.bits | sign, code.length);
      p += zeros + 1;
    } else if (zeros == 0) {
      writer.Put((ESCAPE_AMPLITUDE_BITS << 9) | (static_cast<std::uint32_t>(amplitude) << 1) | sign, ESCAPE_LENGTH + 9);
      p += 1;
    } else if (zeros == 1) {
      writer.Put(tables.oneZero.bits, tables.oneZero.length);
      p += 1;
    } else {
      // The run is coded on its own and p stops at the nonzero coefficient, which the next pass
      // codes with zeros == 0. The longest run, 62 from p = 1, is stored as 61 and fits the 6
      // bits.
      writer.Put((ESCAPE_ZEROS_BITS << 6) | static_cast<std::uint32_t>(zeros - 1), ESCAPE_LENGTH + 6);
      p += zeros;
    }
  }
}

// Codes the ten blocks, dropping small coefficients until the bits fit a payload; true when any were
// dropped (the coefficients then differ from the analysis).
bool CodeMacroblock(CMacroblockRecord& record, const CFastTables& tables) {
  // Each attempt starts a new writer at the front of record.bits, so a coding that did not fit is
  // overwritten. The drops made by DropSmallCoefficients stay in the record for later attempts and
  // steps.
  for (int threshold = 0;; ) {
    CBitWriter writer(record.bits.data());
    bool fits = true;
    for (int block = 0; block < BLOCKS_PER_MACROBLOCK; ++block) {
      CodeBlock(writer, record.coefficients.data() + block * BLOCK_SAMPLES, tables);
      if (writer.Length() > MAX_MACROBLOCK_BITS) {
        fits = false;
        break;
      }
    }
    if (fits) {
      writer.Finish();
      // Finish does not change Length, so the padding is accounted for by rounding up here: 1001
      // bits take 126 bytes.
      record.byteLength = (writer.Length() + 7) / 8;
      record.placed = false;
      return threshold > 0;
    }
    DropSmallCoefficients(record, ++threshold);
  }
}

bool IsUniform(const int* samples) {
  for (int i = 1; i < BLOCK_SAMPLES; ++i) {
    if (samples[i] != samples[0]) return false;
  }
  return true;
}

int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// Whether two macroblocks' 16 x 16 pixels agree in quadrant 0..3 (top left, top right, bottom left,
// bottom right).
bool SameQuadrant(const std::uint32_t* a, const std::uint32_t* b, int quadrant) {
  // Quadrant 3 starts at 1 * 8 * 16 + 8 = 136. Whole pixels are compared, transparency included,
  // because a donor supplies both the luma and the transparency block.
  int offset = (quadrant / 2) * 8 * MACROBLOCK_SIZE + (quadrant % 2) * 8;
  for (int y = 0; y < 8; ++y) {
    if (std::memcmp(a + offset + MACROBLOCK_SIZE * y, b + offset + MACROBLOCK_SIZE * y, 8 * sizeof(std::uint32_t)) != 0)
      return false;
  }
  return true;
}
}  // namespace

void CClockEncoder::FindVisibleMacroblocks(const CPicture& picture, const std::vector<ClockSpan>* drawnRows) {
  // Pixels beyond the last full macroblock are not coded. The cap keeps indices at 254 or less, so
  // each fits the byte that Pack writes and no row equals the 0xFF padding.
  int rows = std::min(picture.GetHeight() / MACROBLOCK_SIZE, 255);
  int columns = std::min(picture.GetWidth() / MACROBLOCK_SIZE, 255);
  m_Count = 0;
  m_RowMask.resize(static_cast<std::size_t>(columns));
  for (int row = 0; row < rows; ++row) {
    int first = 0;
    int end = columns;
    // Columns outside the spans are skipped without looking at their pixels, so the spans must
    // reach every visible pixel.
    if (drawnRows != nullptr) {
      // The macroblock columns that the spans of the macroblock row's sixteen lines reach.
      int left = picture.GetWidth(), right = 0;
      for (int y = MACROBLOCK_SIZE * row; y < MACROBLOCK_SIZE * (row + 1); ++y) {
        const ClockSpan& span = (*drawnRows)[static_cast<std::size_t>(y)];
        if (span.begin >= span.end) continue;
        left = std::min(left, span.begin);
        right = std::max(right, span.end);
      }
      if (left >= right) continue;
      // Spans reaching from 20 to 50 give first = 1 and end = 65 / 16 = 4, so columns 1 to 3 are
      // examined.
      first = std::max(left, 0) / MACROBLOCK_SIZE;
      end = std::min((right + MACROBLOCK_SIZE - 1) / MACROBLOCK_SIZE, columns);
    }
    std::fill(m_RowMask.begin() + first, m_RowMask.begin() + end, 0xFFFFFFFFu);
    for (int y = 0; y < MACROBLOCK_SIZE; ++y) {
      const std::uint32_t* line = picture.GetRow(MACROBLOCK_SIZE * row + y);
      for (int column = first; column < end; ++column) {
        std::uint32_t mask = m_RowMask[column];
        for (int x = 0; x < MACROBLOCK_SIZE; ++x) mask &= line[MACROBLOCK_SIZE * column + x];
        m_RowMask[column] = mask;
      }
    }
    for (int column = first; column < end; ++column) {
      // Every pixel see-through (transparency 240 and up) exactly when the AND keeps the top nibble F.
      if ((m_RowMask[column] & 0xF0000000u) == 0xF0000000u) continue;
      if (static_cast<std::size_t>(m_Count) == m_Records.size()) m_Records.emplace_back();
      CMacroblockRecord& record = m_Records[static_cast<std::size_t>(m_Count++)];
      record.row = row;
      record.column = column;
    }
  }
}

// Fills the record's ten blocks: 0 to 3 luma, 4 and 5 the colour differences at half resolution, 6
// to 9 transparency.
void CClockEncoder::AnalyseMacroblock(const CPicture& picture, CMacroblockRecord& record,
                                     const std::int16_t* const* quadrantDonors) {
  int samples[BLOCKS_PER_MACROBLOCK][BLOCK_SAMPLES];
  int x0 = MACROBLOCK_SIZE * record.column;
  int y0 = MACROBLOCK_SIZE * record.row;
  std::uint32_t lastColour = 0;
  // The remembered colour and luma must start as a matching pair, since a black first pixel takes
  // lastLuma without any conversion.
  int lastLuma = LumaFromRgb(0, 0, 0);
  // A quadrant with a donor takes both its blocks from it: its pixels need no conversion.
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // The samples of such a quadrant stay unset, so the loop at the end must copy its blocks
    // rather than transform them.
    if (quadrantDonors[quadrant] != nullptr) continue;
    for (int y = 0; y < 8; ++y) {
      const std::uint32_t* line = picture.GetRow(y0 + 8 * (quadrant / 2) + y) + x0 + 8 * (quadrant % 2);
      for (int x = 0; x < 8; ++x) {
        std::uint32_t pixel = line[x];
        std::uint32_t colour = pixel & 0xFFFFFFu;
        if (colour != lastColour) {
          lastColour = colour;
          lastLuma = LumaFromRgb(Red(pixel), Green(pixel), Blue(pixel));
        }
        samples[quadrant][8 * y + x] = lastLuma - 128;
        samples[6 + quadrant][8 * y + x] = static_cast<int>(pixel >> 24) - 128;
      }
    }
  }
  // A colour-difference block covers all four quadrants, so it is computed even when every
  // quadrant has a donor.
  for (int y = 0; y < MACROBLOCK_SIZE; y += 2) {
    const std::uint32_t* upper = picture.GetRow(y0 + y) + x0;
    const std::uint32_t* lower = picture.GetRow(y0 + y + 1) + x0;
    for (int x = 0; x < MACROBLOCK_SIZE; x += 2) {
      std::uint32_t a = upper[x], b = upper[x + 1], c = lower[x], d = lower[x + 1];
      int red = (Red(a) + Red(b) + Red(c) + Red(d)) / 4;
      int green = (Green(a) + Green(b) + Green(c) + Green(d)) / 4;
      int blue = (Blue(a) + Blue(b) + Blue(c) + Blue(d)) / 4;
      int at = 8 * (y / 2) + x / 2;
      samples[4][at] = RedDifferenceFromRgb(red, green, blue) - 128;
      samples[5][at] = BlueDifferenceFromRgb(red, green, blue) - 128;
    }
  }
  for (int block = 0; block < BLOCKS_PER_MACROBLOCK; ++block) {
    std::int16_t* coefficients = record.coefficients.data() + block * BLOCK_SAMPLES;
    // Luma block q and transparency block 6 + q depend on quadrant q's pixels alone.
    int quadrant = block < 4 ? block : block - 6;
    // Blocks 4 and 5 give quadrant -2 and -1, so they must be ruled out before quadrantDonors is
    // indexed.
    const std::int16_t* donor = block == 4 || block == 5 ? nullptr : quadrantDonors[quadrant];
    if (donor != nullptr) {
      std::memcpy(coefficients, donor + block * BLOCK_SAMPLES, sizeof(std::int16_t) * BLOCK_SAMPLES);
    } else {
      TransformBlock(samples[block], coefficients);
    }
  }
}

void CClockEncoder::TransformBlock(const int* samples, std::int16_t* coefficients) {
  if (IsUniform(samples)) {
    // Every AC term of a flat block sums to a rounding error far below 0.5, which quantises to 0.
    std::fill(coefficients, coefficients + BLOCK_SAMPLES, std::int16_t{0});
    coefficients[0] = static_cast<std::int16_t>(QuantiseCoefficient(DirectDctCoefficient(samples, 0, 0), 0));
    return;
  }
  const CFastTables& fast = GetFastTables();
  double values[BLOCK_SAMPLES];
  for (int i = 0; i < BLOCK_SAMPLES; ++i) values[i] = samples[i];
  // Separable, rows first, then columns. The basis is symmetric, basis[7 - x][v] = (-1)^v basis[x][v],
  // so sums and differences of mirrored samples halve the products.
  double rows[8][8];
  for (int y = 0; y < 8; ++y) {
    const double* line = values + 8 * y;
    double even[4], odd[4];
    for (int x = 0; x < 4; ++x) {
      even[x] = line[x] + line[7 - x];
      odd[x] = line[x] - line[7 - x];
    }
    // Four frequencies at a time, each sum still taken over x in order.
    double evenSums[4] = {}, oddSums[4] = {};
    for (int x = 0; x < 4; ++x) {
      for (int j = 0; j < 4; ++j) {
        evenSums[j] += even[x] * fast.evenBasis[x][j];
        oddSums[j] += odd[x] * fast.oddBasis[x][j];
      }
    }
    for (int j = 0; j < 4; ++j) {
      rows[y][2 * j] = evenSums[j];
      rows[y][2 * j + 1] = oddSums[j];
    }
  }
  double even[4][8], odd[4][8];
  for (int y = 0; y < 4; ++y) {
    for (int v = 0; v < 8; ++v) {
      even[y][v] = rows[y][v] + rows[7 - y][v];
      odd[y][v] = rows[y][v] - rows[7 - y][v];
    }
  }
  double sums[8][8];
  for (int u = 0; u < 8; ++u) {
    const double (*half)[8] = u % 2 == 0 ? even : odd;
    double sum[8] = {};
    for (int y = 0; y < 4; ++y) {
      double weight = fast.basis[y][u];
      for (int v = 0; v < 8; ++v) sum[v] += weight * half[y][v];
    }
    for (int v = 0; v < 8; ++v) sums[u][v] = sum[v];
  }
  const double* flat = &sums[0][0];
  double rounded[BLOCK_SAMPLES];
  for (int position = 0; position < BLOCK_SAMPLES; ++position) rounded[position] = flat[position] * fast.factor[position] + 0.5;
  for (int position = 0; position < BLOCK_SAMPLES; ++position) {
    // The cast truncates toward zero: -2.3 becomes -2, and as -2.3 is below -2 the next line
    // lowers it to -3.
    int whole = static_cast<int>(rounded[position]);  // floor, by hand: std::floor is a library call here
    whole -= rounded[position] < whole ? 1 : 0;
    double fraction = rounded[position] - whole;
    int quantised;
    // A value this close to a whole number could fall on either side through rounding error:
    // 2.49999999 plus 0.5 leaves a fraction of 0.99999999, so the direct sum settles whether the
    // result is 2 or 3.
    if (fraction < ROUNDING_MARGIN || fraction > 1.0 - ROUNDING_MARGIN) [[unlikely]] {
      quantised = QuantiseCoefficient(DirectDctCoefficient(samples, position / 8, position % 8), position);
    } else {
      quantised = std::clamp(whole, -MAX_COEFFICIENT, MAX_COEFFICIENT);
    }
    coefficients[fast.scanIndex[position]] = static_cast<std::int16_t>(quantised);
  }
}

// Fills one chunk after another from the list of unplaced macroblocks, passing over one that is
// too long and still trying the later ones. Each call starts again from all m_Count records.
bool CClockEncoder::Pack(std::uint8_t* record, int limit, int& chunks) {
  std::uint8_t payload[CHUNK_PAYLOAD_SIZE];
  m_Unplaced.resize(static_cast<std::size_t>(m_Count));
  for (int i = 0; i < m_Count; ++i) m_Unplaced[static_cast<std::size_t>(i)] = i;
  chunks = 0;
  while (!m_Unplaced.empty()) {
    if (chunks == limit) return false;
    int fill = 0;
    std::size_t kept = 0;
    for (int index : m_Unplaced) {
      CMacroblockRecord& macroblock = m_Records[static_cast<std::size_t>(index)];
      if (macroblock.byteLength > MAX_MACROBLOCK_BYTES - fill) {
        // The list is compacted in place while it is read. kept never passes the entry being read,
        // and the resize waits until the loop has ended, so the iteration stays valid.
        m_Unplaced[kept++] = index;
        continue;
      }
      payload[fill] = static_cast<std::uint8_t>(macroblock.row);
      payload[fill + 1] = static_cast<std::uint8_t>(macroblock.column);
      std::memcpy(payload + fill + 2, macroblock.bits.data(), static_cast<std::size_t>(macroblock.byteLength));
      fill += 2 + macroblock.byteLength;
      macroblock.placed = true;
    }
    m_Unplaced.resize(kept);
    std::memset(payload + fill, 0xFF, static_cast<std::size_t>(CHUNK_PAYLOAD_SIZE - fill));
    WriteChunk(record, chunks, payload);
    ++chunks;
  }
  return true;
}

// Codes a macroblock for step 1, from memory where possible: identical pixels reuse the stored
// bits, and partly identical ones reuse the coefficients of matching quadrants. A newly coded
// content is then remembered for this place.
void CClockEncoder::CodeFirstStep(const CPicture& picture, CMacroblockRecord& record) {
  std::array<std::uint32_t, MACROBLOCK_SIZE * MACROBLOCK_SIZE> pixels;
  for (int y = 0; y < MACROBLOCK_SIZE; ++y) {
    const std::uint32_t* line = picture.GetRow(MACROBLOCK_SIZE * record.row + y) + MACROBLOCK_SIZE * record.column;
    std::memcpy(pixels.data() + MACROBLOCK_SIZE * y, line, sizeof(std::uint32_t) * MACROBLOCK_SIZE);
  }
  // Each place owns KNOWN_PER_PLACE consecutive slots that hold indices into m_Known, or -1 when
  // empty. In a picture 720 wide, row 2 and column 3 make place 2 * 45 + 3 = 93.
  int* ways = m_KnownIndex.data() + KNOWN_PER_PLACE * (record.row * (m_KnownWidth / MACROBLOCK_SIZE) + record.column);
  int victim = 0;
  for (int way = 0; way < KNOWN_PER_PLACE; ++way) {
    if (ways[way] < 0) {
      victim = way;
      continue;
    }
    CKnownMacroblock& known = m_Known[static_cast<std::size_t>(ways[way])];
    // A full match may reuse a coding with dropped coefficients, since coding the same pixels
    // again would drop the same ones.
    if (known.pixels == pixels) {
      std::memcpy(record.coefficients.data(), known.coefficients.data(), sizeof record.coefficients);
      std::memcpy(record.bits.data(), known.bits.data(), static_cast<std::size_t>(known.byteLength));
      record.byteLength = known.byteLength;
      record.placed = false;
      known.lastUse = m_Clock;
      ++m_Reused;
      return;
    }
    // An empty slot, once found, remains the victim; otherwise the content with the oldest lastUse
    // is replaced.
    if (ways[victim] >= 0 && known.lastUse < m_Known[static_cast<std::size_t>(ways[victim])].lastUse) victim = way;
  }
  // A quadrant whose pixels a remembered content shares has that content's luma and transparency
  // coefficients, provided its coding dropped none.
  const std::int16_t* donors[4] = {};
  for (int way = 0; way < KNOWN_PER_PLACE; ++way) {
    if (ways[way] < 0) continue;
    const CKnownMacroblock& known = m_Known[static_cast<std::size_t>(ways[way])];
    if (known.dropped) continue;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      if (donors[quadrant] == nullptr && SameQuadrant(known.pixels.data(), pixels.data(), quadrant))
        donors[quadrant] = known.coefficients.data();
    }
  }
  // The donors point into m_Known, so they must be used before the victim's entry is overwritten
  // below; it may be a donor itself.
  AnalyseMacroblock(picture, record, donors);
  bool dropped = CodeMacroblock(record, GetFastTables());
  if (ways[victim] < 0) {
    ways[victim] = static_cast<int>(m_Known.size());
    m_Known.emplace_back();
  }
  // Stored before EncodeVisible coarsens the record, so the memory holds step 1 results however
  // far this picture is coarsened.
  CKnownMacroblock& known = m_Known[static_cast<std::size_t>(ways[victim])];
  known.pixels = pixels;
  std::memcpy(known.coefficients.data(), record.coefficients.data(), sizeof record.coefficients);
  std::memcpy(known.bits.data(), record.bits.data(), static_cast<std::size_t>(record.byteLength));
  known.byteLength = record.byteLength;
  known.dropped = dropped;
  known.lastUse = m_Clock;
}

int CClockEncoder::Encode(const CPicture& picture, std::uint8_t* record, int limit) {
  FindVisibleMacroblocks(picture, nullptr);
  return EncodeVisible(picture, record, limit);
}

int CClockEncoder::Encode(const CPicture& picture, const std::vector<ClockSpan>& drawnRows, std::uint8_t* record,
                          int limit) {
  // Spans are looked up by line number, so a list shorter than the picture is ignored and the
  // whole picture is scanned.
  bool covers = static_cast<int>(drawnRows.size()) >= picture.GetHeight();
  FindVisibleMacroblocks(picture, covers ? &drawnRows : nullptr);
  return EncodeVisible(picture, record, limit);
}

int CClockEncoder::EncodeVisible(const CPicture& picture, std::uint8_t* record, int limit) {
  limit = ClampChunkLimit(limit);
  const CFastTables& tables = GetFastTables();
  m_LastStep = 0;
  m_Reused = 0;
  if (m_Count == 0) return 0;
  // Places are numbered by picture width, so a new size makes the remembered contents meaningless
  // and empties every slot.
  if (picture.GetWidth() != m_KnownWidth || picture.GetHeight() != m_KnownHeight) {
    m_KnownWidth = picture.GetWidth();
    m_KnownHeight = picture.GetHeight();
    m_Known.clear();
    int places = (m_KnownWidth / MACROBLOCK_SIZE) * (m_KnownHeight / MACROBLOCK_SIZE);
    m_KnownIndex.assign(static_cast<std::size_t>(KNOWN_PER_PLACE) * places, -1);
  }
  ++m_Clock;
  for (int i = 0; i < m_Count; ++i) CodeFirstStep(picture, m_Records[static_cast<std::size_t>(i)]);
  // Too many macroblocks to fit at any step: keep the finest step's packing, which holds as many as fit.
  bool hopeless = m_Count > COARSEST_MACROBLOCKS_PER_CHUNK * limit;
  int chunks = 0;
  for (int step = 1;; ++step) {
    // Step 1 packs what CodeFirstStep produced. Later steps coarsen the coefficients that the step
    // before left in the records, so the loss accumulates until Pack succeeds.
    for (int i = 0; step > 1 && i < m_Count; ++i) {
      CMacroblockRecord& macroblock = m_Records[static_cast<std::size_t>(i)];
      // Unchanged coefficients code to the bits they already have (the kept drops make them fit at once).
      if (CoarsenCoefficients(macroblock, step)) CodeMacroblock(macroblock, tables);
    }
    if (Pack(record, limit, chunks) || hopeless) {
      m_LastStep = step;
      return chunks;
    }
  }
}

int EncodeClockPicture(const CPicture& picture, std::uint8_t* record, int limit) {
  // Each thread keeps its own encoder, so remembered contents survive between calls without
  // locking; alternating picture sizes loses them at each change.
  thread_local CClockEncoder encoder;
  return encoder.Encode(picture, record, limit);
}
