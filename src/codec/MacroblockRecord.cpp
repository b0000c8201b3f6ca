/*
 * Reduces a macroblock's coefficients in place so that they take fewer bits to code.
 */
#include "codec/MacroblockRecord.h"

#include <cstdlib>

bool CoarsenCoefficients(CMacroblockRecord& record, int step) {
  bool changed = false;
  for (std::int16_t& coefficient : record.coefficients) {
    // Division truncates towards zero: with step 2, 7 becomes 6 and -7 becomes -6.
    auto coarse = static_cast<std::int16_t>(coefficient / step * step);
    changed = changed || coarse != coefficient;
    coefficient = coarse;
  }
  return changed;
}

void DropSmallCoefficients(CMacroblockRecord& record, int threshold) {
  for (int block = 0; block < BLOCKS_PER_MACROBLOCK; ++block) {
    int limit = threshold * ThresholdFactor(KindOfBlock(block));
    std::int16_t* coefficients = record.coefficients.data() + block * BLOCK_SAMPLES;
    // Starts at 1 so that the block's first coefficient is kept at any threshold.
    for (int i = 1; i < BLOCK_SAMPLES; ++i) {
      if (std::abs(coefficients[i]) <= limit) coefficients[i] = 0;
    }
  }
}
