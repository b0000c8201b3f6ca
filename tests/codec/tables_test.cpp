/*
 * Pins the run/amplitude code table, the scan order and the quantiser to fixed values. The codes
 * are first sampled one by one, then checked together with the escapes and the end of block, since
 * a decoder can only tell them apart if none begins another. The last test sends constant blocks
 * through the transform and the quantising step together.
 */
#include "codec/Tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/BlockTransform.h"

namespace {
// length includes the sign bit when amplitude is not zero, and code is left-aligned in 16 bits
// with that sign bit 0: 0x7000 with length 5 is 0111 plus a sign.
struct CExpectedCode {
  int run, amplitude, length;
  std::uint16_t code;
  const char* why;
};

TEST(CodecTables, AcCodeTableHoldsTheDvCodes) {
  ASSERT_EQ(AC_CODES.size(), 88u);
  const CExpectedCode expected[] = {
      {0, 0, 11, 0xF9C0, "one zero: no sign bit"},
      {0, 1, 3, 0x0000, "shortest code, sign counted"},
      {0, 22, 10, 0xF780, "largest run-0 amplitude"},
      {1, 1, 5, 0x7000, ""},
      {1, 17, 13, 0xFBF0, "longest code"},
      {2, 6, 11, 0xF8C0, ""},
      {5, 0, 12, 0xFAF0, "last zero-run code"},
      {14, 1, 10, 0xF180, "longest run"},
  };
  for (const CExpectedCode& entry : expected) {
    // Without this flag a missing table entry would pass, as the checks inside the loop would not
    // run.
    bool found = false;
    for (const CAcCode& code : AC_CODES) {
      if (code.run != entry.run || code.amplitude != entry.amplitude) continue;
      found = true;
      EXPECT_EQ(code.length, entry.length) << entry.run << "/" << entry.amplitude << " " << entry.why;
      EXPECT_EQ(code.code, entry.code) << entry.run << "/" << entry.amplitude << " " << entry.why;
    }
    EXPECT_TRUE(found) << entry.run << "/" << entry.amplitude;
  }
}

TEST(CodecTables, CodesEscapesAndEndOfBlockArePrefixFree) {
  struct CBits { std::uint32_t leftAligned; int length; };
  std::vector<CBits> all;
  for (const CAcCode& code : AC_CODES) {
    // The sign follows the identifying bits, so it is left out: run 0, amplitude 1 has length 3
    // but enters with 2 bits.
    all.push_back({code.code, code.amplitude > 0 ? code.length - 1 : code.length});
  }
  // These constants are right-aligned and must be shifted up to line up with the 16-bit table
  // codes.
  all.push_back({ESCAPE_ZEROS_BITS << (16 - ESCAPE_LENGTH), ESCAPE_LENGTH});
  all.push_back({ESCAPE_AMPLITUDE_BITS << (16 - ESCAPE_LENGTH), ESCAPE_LENGTH});
  all.push_back({END_OF_BLOCK_BITS << (16 - END_OF_BLOCK_LENGTH), END_OF_BLOCK_LENGTH});
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      // Equal lengths are still compared, so two identical codes fail as well.
      if (i == j || all[i].length > all[j].length) continue;
      // Keeps the leading bits of the shorter code: length 2 gives 0xC000.
      std::uint32_t mask = (0xFFFFu << (16 - all[i].length)) & 0xFFFFu;
      EXPECT_NE(all[i].leftAligned & mask, all[j].leftAligned & mask) << "code " << i << " is a prefix of " << j;
    }
  }
}

TEST(CodecTables, ZigzagScanAndQuantiser) {
  const CCodecTables& tables = GetCodecTables();
  const int start[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tables.scanPosition[i], start[i]) << i;
  EXPECT_EQ(tables.scanPosition[62], 62);
  EXPECT_EQ(tables.scanPosition[63], 63);
  const double scale[] = {1, 0.980785, 0.923880, 0.899976, 0.875, 0.850430, 0.765367, 0.720960};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(tables.scale[k], scale[k], 1e-6) << k;
  EXPECT_EQ(tables.quantiser[0], 4.0);
  // 4 / (0.720960 x 0.720960) = 7.696, with the last scale factor applied in both directions.
  EXPECT_NEAR(tables.quantiser[63], 7.696, 1e-3);
}

// Flat blocks: the DC is the mean x 8 / 4, rounded half up, clamped; no AC survives.
TEST(CodecTables, FlatBlocksQuantiseToTheirDcOnly) {
  struct CCase { int sample; int dc; const char* why; } cases[] = {
      {127, 254, "transparency 255: 254 x 4 = 1016 of 1016"},
      {-128, -255, "transparency 0: -256 clamped"},
      {-112, -224, "luma 16"},
      {0, 0, "mid grey"},
  };
  for (const CCase& entry : cases) {
    int samples[BLOCK_SAMPLES];
    std::fill(samples, samples + BLOCK_SAMPLES, entry.sample);
    EXPECT_EQ(QuantiseCoefficient(DirectDctCoefficient(samples, 0, 0), 0), entry.dc) << entry.why;
    for (int position = 1; position < BLOCK_SAMPLES; ++position) {
      EXPECT_EQ(QuantiseCoefficient(DirectDctCoefficient(samples, position / 8, position % 8), position), 0);
    }
  }
}
}  // namespace
