// The 8 x 8 block transform of the codec: the orthonormal DCT-II computed directly from its definition,
// the quantiser, and the inverse used by the decoder.
#pragma once
#include <cstdint>

constexpr int BLOCK_SAMPLES = 64;
constexpr int MAX_COEFFICIENT = 255;

// F(u, v) by the direct double sum over the 64 samples (already less 128), row y outer, column x inner.
// The reference encoder uses it for every coefficient; the fast one where its own sum is too close
// to a rounding boundary to trust.
double DirectDctCoefficient(const int* samples, int u, int v);

// q = floor(F / Q + 0.5), clamped to -255..255.
int QuantiseCoefficient(double coefficient, int position);

// Dequantises 64 coefficients given in scan order and applies the inverse DCT; writes
// floor(f + 0.5) + 128 clamped to low..high, row-major.
void InverseTransformBlock(const std::int16_t* scanCoefficients, int low, int high, int* samples);

// Bit i set when coefficient i of the 64 is not zero.
std::uint64_t NonZeroCoefficients(const std::int16_t* coefficients);
