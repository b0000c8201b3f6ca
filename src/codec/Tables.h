// Constant tables of the clock picture codec: the run/amplitude code table, the zigzag scan, the
// quantisation table and the DCT basis, shared by the encoders and the decoder.
#pragma once
#include <array>
#include <cstdint>

// One pair of the run/amplitude code table. length counts the sign bit when amplitude > 0; code is the
// code's bits left-aligned in 16 bits (without the sign bit).
struct CAcCode {
  std::uint8_t run;
  std::uint8_t amplitude;
  std::uint8_t length;
  std::uint16_t code;
};

constexpr int AC_CODE_COUNT = 88;
extern const std::array<CAcCode, AC_CODE_COUNT> AC_CODES;

// The two escapes and the end of block, as (bits, length) right-aligned.
constexpr std::uint32_t ESCAPE_ZEROS_BITS = 0x7E;      // 1111110, then 6 bits r: r + 1 zeros
constexpr std::uint32_t ESCAPE_AMPLITUDE_BITS = 0x7F;  // 1111111, then 8 bits amplitude and a sign bit
constexpr int ESCAPE_LENGTH = 7;
constexpr std::uint32_t END_OF_BLOCK_BITS = 0x6;       // 0110
constexpr int END_OF_BLOCK_LENGTH = 4;

// The 1-based zigzag order number of each coefficient, row = vertical frequency.
extern const std::array<std::array<std::uint8_t, 8>, 8> ZIGZAG_ORDER;

// Values computed once, before the first encode or decode.
struct CCodecTables {
  double cosine[8];                // c(k) = cos(k x pi/16), pi/16 as the record format fixes it
  double scale[8];                 // s(k)
  double quantiser[64];            // Q(u, v) at 8 u + v
  double normaliser[8];            // C(0) = sqrt(1/8), C(k) = 1/2
  double basis[8][8];              // basis[y][u] = cos((2y + 1) u pi / 16), taken from cosine[]
  std::uint8_t scanPosition[64];   // scan index -> frequency position 8 u + v
};

// The shared tables (built on first use, thread-safe).
const CCodecTables& GetCodecTables();
