// The codec's colour conversions (RGB to YCbCr for the encoder and back for the decoder), kept in one
// place so that every encoder computes the very same doubles.
#pragma once
#include <algorithm>

inline int LumaFromRgb(int red, int green, int blue) {
  double luma = (65.738 * red + 129.057 * green + 25.064 * blue) / 256.0 + 16.0;
  return std::clamp(static_cast<int>(luma), 16, 235);
}

inline int BlueDifferenceFromRgb(int red, int green, int blue) {
  double cb = (-37.945 * red - 74.494 * green + 112.439 * blue) / 256.0 + 128.0;
  return std::clamp(static_cast<int>(cb), 16, 240);
}

inline int RedDifferenceFromRgb(int red, int green, int blue) {
  double cr = (112.439 * red - 94.154 * green - 18.285 * blue) / 256.0 + 128.0;
  return std::clamp(static_cast<int>(cr), 16, 240);
}

// The decoder's inverse; each channel truncated towards zero and clamped to 0..255.
inline int RedFromYCbCr(int luma, int, int cr) {
  return std::clamp(static_cast<int>((298.082 * luma + 408.583 * cr) / 256.0 - 222.921), 0, 255);
}

inline int GreenFromYCbCr(int luma, int cb, int cr) {
  return std::clamp(static_cast<int>((298.082 * luma - 100.291 * cb - 208.120 * cr) / 256.0 + 135.576), 0, 255);
}

inline int BlueFromYCbCr(int luma, int cb, int) {
  return std::clamp(static_cast<int>((298.082 * luma + 516.412 * cb) / 256.0 - 276.836), 0, 255);
}
