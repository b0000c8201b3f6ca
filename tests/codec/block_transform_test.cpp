/*
 * Checks that the mask from NonZeroCoefficients has bit i set exactly when coefficient i is
 * non-zero.
 */
#include "codec/BlockTransform.h"

#include <gtest/gtest.h>

#include <cstdint>

// Every zero/non-zero pattern of every group of eight, with values at the edges of the range.
TEST(NonZeroCoefficients, MarksExactlyTheNonZeroOnes) {
  const std::int16_t values[] = {1, -1, 255, -255, 32767, -32768, 256, -256};
  for (int group = 0; group < BLOCK_SAMPLES / 8; ++group) {
    for (int pattern = 0; pattern < 256; ++pattern) {
      std::int16_t coefficients[BLOCK_SAMPLES] = {};
      std::uint64_t expected = 0;
      for (int k = 0; k < 8; ++k) {
        if ((pattern >> k & 1) == 0) continue;
        // For group 1 and pattern 5, coefficient 8 gets values[5] = -32768 and coefficient 10 gets
        // values[7] = -256, so the expected mask is 0x500.
        coefficients[8 * group + k] = values[(pattern + k) % 8];
        expected |= std::uint64_t{1} << (8 * group + k);
      }
      ASSERT_EQ(NonZeroCoefficients(coefficients), expected) << group << " " << pattern;
    }
  }
  std::int16_t all[BLOCK_SAMPLES];
  for (std::int16_t& value : all) value = -1;
  EXPECT_EQ(NonZeroCoefficients(all), ~std::uint64_t{0});
}
