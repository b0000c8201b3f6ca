/*
 * Holds the run/amplitude codes and the zigzag order as constants, and computes the remaining
 * tables on first use. The steps of that build depend on each other: the cosines come first, the
 * scales and the basis are made from them, and the quantiser from the scales. Callers reach the
 * computed tables through one accessor and so share a single read-only copy.
 */
#include "codec/Tables.h"

#include <cmath>

namespace {
// Builds a table record from the code written as text, as the DV video standard lists it.
constexpr CAcCode Pair(int run, int amplitude, const char* bits) {
  // Bits fill the code from the top down: "010" sets only 0x8000 >> 1, giving 0x4000, and the loop
  // leaves count at 3.
  int count = 0;
  std::uint16_t code = 0;
  for (; bits[count] != '\0'; ++count) {
    if (bits[count] == '1') code = static_cast<std::uint16_t>(code | (0x8000u >> count));
  }
  // The sign bit is counted here although code does not contain it: amplitude 2 with "010" gets
  // length 4, while amplitude 0 has no sign and keeps the plain count.
  int length = count + (amplitude > 0 ? 1 : 0);
  return CAcCode{static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(amplitude),
                 static_cast<std::uint8_t>(length), code};
}

// pi/16 as the record format fixes it (not M_PI / 16).
constexpr double PI_OVER_16 = 0.196349540849375;

CCodecTables BuildTables() {
  CCodecTables tables{};
  double* c = tables.cosine;
  for (int k = 0; k < 8; ++k) c[k] = std::cos(k * PI_OVER_16);
  double* s = tables.scale;
  s[0] = 1.0;
  s[1] = c[4] / (4.0 * c[2] * c[7]);
  s[2] = c[4] / (2.0 * c[6]);
  s[3] = 1.0 / (2.0 * c[5]);
  s[4] = 0.875;
  s[5] = c[4] / c[3];
  s[6] = c[4] / c[2];
  s[7] = c[4] / c[1];
  // Needs all eight scales. The divisor is a product, so the table is symmetric in u and v: Q(0,
  // 0) is 4, and Q(4, 4) is 4 / (0.875 x 0.875), about 5.22.
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) tables.quantiser[8 * u + v] = 4.0 / (s[u] * s[v]);
  }
  tables.normaliser[0] = std::sqrt(0.125);
  for (int k = 1; k < 8; ++k) tables.normaliser[k] = 0.5;
  // cos(m pi / 16) by symmetry from c(0..7); m = 8 (a zero) cannot occur since 2y + 1 is odd and u < 8.
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) {
      // The cosine repeats after 32 steps and mirrors about 16; beyond 8 it is the negated value
      // at 16 - m. For y = 1 and u = 7, 21 folds to 11 and the entry becomes -c[5].
      int m = ((2 * y + 1) * u) % 32;
      if (m > 16) m = 32 - m;
      tables.basis[y][u] = m > 8 ? -c[16 - m] : c[m];
    }
  }
  for (int u = 0; u < 8; ++u) {
    // Inverts the zigzag table, whose numbers start at 1: row 1, column 0 holds 3, so scan index 2
    // maps to position 8. A number missing from that table would leave its scan entry at 0.
    for (int v = 0; v < 8; ++v) tables.scanPosition[ZIGZAG_ORDER[u][v] - 1] = static_cast<std::uint8_t>(8 * u + v);
  }
  return tables;
}
}  // namespace

// The variable-length codes of the DV video standard (IEC 61834-2), in the order the decoder tries them.
const std::array<CAcCode, AC_CODE_COUNT> AC_CODES = {{
    Pair(0, 0, "11111001110"), Pair(0, 1, "00"), Pair(0, 2, "010"), Pair(0, 3, "1000"),
    Pair(0, 4, "1001"), Pair(0, 5, "10110"), Pair(0, 6, "10111"), Pair(0, 7, "110010"),
    Pair(0, 8, "110011"), Pair(0, 9, "1101101"), Pair(0, 10, "1101110"), Pair(0, 11, "1101111"),
    Pair(0, 12, "11101010"), Pair(0, 13, "11101011"), Pair(0, 14, "11101100"), Pair(0, 15, "11101101"),
    Pair(0, 16, "11101110"), Pair(0, 17, "11101111"), Pair(0, 18, "111101011"), Pair(0, 19, "111101100"),
    Pair(0, 20, "111101101"), Pair(0, 21, "111101110"), Pair(0, 22, "111101111"),

    Pair(1, 0, "11111001111"), Pair(1, 1, "0111"), Pair(1, 2, "10101"), Pair(1, 3, "1101011"),
    Pair(1, 4, "1101100"), Pair(1, 5, "11100111"), Pair(1, 6, "11101000"), Pair(1, 7, "11101001"),
    Pair(1, 8, "111101010"), Pair(1, 9, "1111100100"), Pair(1, 10, "1111100101"), Pair(1, 11, "1111100110"),
    Pair(1, 12, "11111010011"), Pair(1, 13, "11111010100"), Pair(1, 14, "11111010101"),
    Pair(1, 15, "111110111101"), Pair(1, 16, "111110111110"), Pair(1, 17, "111110111111"),

    Pair(2, 0, "111110101100"), Pair(2, 1, "10100"), Pair(2, 2, "1101010"), Pair(2, 3, "11100110"),
    Pair(2, 4, "111101000"), Pair(2, 5, "111101001"), Pair(2, 6, "1111100011"), Pair(2, 7, "111110111000"),
    Pair(2, 8, "111110111001"), Pair(2, 9, "111110111010"), Pair(2, 10, "111110111011"),
    Pair(2, 11, "111110111100"),

    Pair(3, 0, "111110101101"), Pair(3, 1, "110000"), Pair(3, 2, "11100100"), Pair(3, 3, "111100110"),
    Pair(3, 4, "1111100001"), Pair(3, 5, "1111100010"), Pair(3, 6, "11111010010"), Pair(3, 7, "111110110111"),

    Pair(4, 0, "111110101110"), Pair(4, 1, "110001"), Pair(4, 2, "11100101"), Pair(4, 3, "111100111"),
    Pair(4, 4, "11111010001"), Pair(4, 5, "111110110110"),

    Pair(5, 0, "111110101111"), Pair(5, 1, "1101000"), Pair(5, 2, "111100100"), Pair(5, 3, "1111100000"),

    Pair(6, 1, "1101001"), Pair(6, 2, "111100101"), Pair(6, 3, "11111010000"),
    Pair(7, 1, "11100000"), Pair(7, 2, "111110110000"), Pair(7, 3, "111110110100"),
    Pair(8, 1, "11100001"), Pair(8, 2, "111110110001"), Pair(8, 3, "111110110101"),
    Pair(9, 1, "11100010"), Pair(9, 2, "111110110010"),
    Pair(10, 1, "11100011"), Pair(10, 2, "111110110011"),
    Pair(11, 1, "111100000"), Pair(12, 1, "111100001"), Pair(13, 1, "111100010"), Pair(14, 1, "111100011"),
}};

// JPEG zigzag (ITU-T T.81).
const std::array<std::array<std::uint8_t, 8>, 8> ZIGZAG_ORDER = {{
    {1, 2, 6, 7, 15, 16, 28, 29},
    {3, 5, 8, 14, 17, 27, 30, 43},
    {4, 9, 13, 18, 26, 31, 42, 44},
    {10, 12, 19, 25, 32, 41, 45, 54},
    {11, 20, 24, 33, 40, 46, 53, 55},
    {21, 23, 34, 39, 47, 52, 56, 61},
    {22, 35, 38, 48, 51, 57, 60, 62},
    {36, 37, 49, 50, 58, 59, 63, 64},
}};

const CCodecTables& GetCodecTables() {
  // The object lives until the program exits, so a caller may keep the reference.
  static const CCodecTables tables = BuildTables();
  return tables;
}
