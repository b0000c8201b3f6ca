// The per-pixel blend of CPicture::Blit, with two colour channels to a word: every sum of the blend
// stays within 16 bits, so both channels are weighted and divided by 255 at once, exactly.
#pragma once
#include <algorithm>
#include <cstdint>

constexpr std::uint32_t BLEND_LANES = 0x00FF00FFu;

// x / 255, truncated, for each 16-bit half of lanes; exact for halves up to 65534 (the blend's sums
// reach 255 x 255 = 65025 at most).
constexpr std::uint32_t DivideLanesBy255(std::uint32_t lanes) {
  return ((lanes + 0x00010001u + ((lanes >> 8) & BLEND_LANES)) >> 8) & BLEND_LANES;
}

// One destination pixel of a blend of a source pixel that is not see-through: each channel becomes
// (source x (255 - ts) + destination x min(ts, 255 - td)) / 255 and the transparency min(ts, td).
inline std::uint32_t BlendPixel(std::uint32_t source, std::uint32_t destination) {
  std::uint32_t sourceTransparency = source >> 24;
  // An opaque source weighs 255 against 0: it replaces the destination, transparency 0 included.
  if (sourceTransparency == 0) return source;
  std::uint32_t destinationTransparency = destination >> 24;
  std::uint32_t sourceWeight = 255 - sourceTransparency;
  std::uint32_t destinationWeight = std::min(sourceTransparency, 255 - destinationTransparency);
  // Red and blue share a word, green has one alone; the two weights add up to 255 at most.
  std::uint32_t redBlue = (source & BLEND_LANES) * sourceWeight + (destination & BLEND_LANES) * destinationWeight;
  std::uint32_t green = ((source >> 8) & 0xFFu) * sourceWeight + ((destination >> 8) & 0xFFu) * destinationWeight;
  return std::min(sourceTransparency, destinationTransparency) << 24 | DivideLanesBy255(redBlue) |
         DivideLanesBy255(green) << 8;
}
