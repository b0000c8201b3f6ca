// Turns the stored pixel values of the BMP and TGA readers into picture pixels (blue lowest,
// transparency on top); both formats share the 5-5-5, blue-green-red and four-byte layouts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/ByteOrder.h"

// 5-5-5 with the top bit ignored; the low three bits of each channel stay 0.
inline std::uint32_t ConvertPixel16(const std::uint8_t* bytes) {
  std::uint32_t value = ReadLittle16(bytes);
  std::uint32_t blue = (value & 0x1Fu) * 8;
  std::uint32_t green = (value >> 2) & 0xF8u;
  std::uint32_t red = (value >> 7) & 0xF8u;
  return red << 16 | green << 8 | blue;
}

inline std::uint32_t ConvertPixel24(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
}

// The fourth byte is taken as the transparency unchanged.
inline std::uint32_t ConvertPixel32(const std::uint8_t* bytes) { return ReadLittle32(bytes); }

inline std::uint32_t ConvertPixel(const std::uint8_t* bytes, int bytesPerPixel) {
  if (bytesPerPixel == 2) return ConvertPixel16(bytes);
  if (bytesPerPixel == 3) return ConvertPixel24(bytes);
  return ConvertPixel32(bytes);
}

// Converts one stored row of width pixels.
inline void ConvertRow(const std::uint8_t* bytes, int bytesPerPixel, int width, std::uint32_t* row) {
  for (int x = 0; x < width; ++x) row[x] = ConvertPixel(bytes + static_cast<std::size_t>(x) * bytesPerPixel, bytesPerPixel);
}
