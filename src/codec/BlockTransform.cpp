#include "codec/BlockTransform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "codec/Tables.h"

double DirectDctCoefficient(const int* samples, int u, int v) {
  const CCodecTables& tables = GetCodecTables();
  double sum = 0.0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) sum += samples[8 * y + x] * tables.basis[y][u] * tables.basis[x][v];
  }
  return tables.normaliser[u] * tables.normaliser[v] * sum;
}

int QuantiseCoefficient(double coefficient, int position) {
  double quantised = std::floor(coefficient / GetCodecTables().quantiser[position] + 0.5);
  return static_cast<int>(std::clamp(quantised, -double(MAX_COEFFICIENT), double(MAX_COEFFICIENT)));
}

void InverseTransformBlock(const std::int16_t* scanCoefficients, int low, int high, int* samples) {
  const CCodecTables& tables = GetCodecTables();
  double frequency[BLOCK_SAMPLES] = {};
  for (int i = 0; i < BLOCK_SAMPLES; ++i) {
    int position = tables.scanPosition[i];
    frequency[position] = scanCoefficients[i] * tables.quantiser[position];
  }
  // Separable, frequency rows first; zero coefficients (most of them) add nothing and are skipped.
  double partial[8][8] = {};
  bool rowUsed[8] = {};
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      double weight = tables.normaliser[v] * frequency[8 * u + v];
      if (weight == 0.0) continue;
      rowUsed[u] = true;
      for (int x = 0; x < 8; ++x) partial[u][x] += weight * tables.basis[x][v];
    }
  }
  double values[8][8] = {};
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) {
      if (!rowUsed[u]) continue;
      double weight = tables.normaliser[u] * tables.basis[y][u];
      for (int x = 0; x < 8; ++x) values[y][x] += weight * partial[u][x];
    }
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double rounded = values[y][x] + 0.5;
      int whole = static_cast<int>(rounded);  // floor, by hand: std::floor is a library call here
      if (rounded < whole) --whole;
      samples[8 * y + x] = std::clamp(whole + 128, low, high);
    }
  }
}

std::uint64_t NonZeroCoefficients(const std::int16_t* coefficients) {
  // One flag byte per coefficient (a loop the compiler widens), then each eight flags gathered into
  // a byte by one multiplication: flag k lands on bit 56 + k, every other product bit elsewhere.
  std::uint8_t flags[BLOCK_SAMPLES];
  for (int i = 0; i < BLOCK_SAMPLES; ++i) flags[i] = coefficients[i] != 0 ? 1 : 0;
  std::uint64_t mask = 0;
  for (int group = 0; group < BLOCK_SAMPLES / 8; ++group) {
    std::uint64_t bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&bytes, flags + 8 * group, sizeof bytes);
    } else {
      for (int k = 0; k < 8; ++k) bytes |= static_cast<std::uint64_t>(flags[8 * group + k]) << (8 * k);
    }
    mask |= ((bytes * 0x0102040810204080ull) >> 56) << (8 * group);
  }
  return mask;
}
