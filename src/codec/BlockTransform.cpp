#include "codec/BlockTransform.h"

#include <algorithm>
#include <cmath>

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
  // Separable: the same double sum as the definition, grouped by rows first.
  double partial[8][8];
  for (int u = 0; u < 8; ++u) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0.0;
      for (int v = 0; v < 8; ++v) sum += tables.normaliser[v] * frequency[8 * u + v] * tables.basis[x][v];
      partial[u][x] = sum;
    }
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0.0;
      for (int u = 0; u < 8; ++u) sum += tables.normaliser[u] * tables.basis[y][u] * partial[u][x];
      samples[8 * y + x] = std::clamp(static_cast<int>(std::floor(sum + 0.5)) + 128, low, high);
    }
  }
}
