// What every renderer of the clock shares about a hand: where its turned picture can lie, how far its
// shadow falls, how a shadow pixel darkens and how a turned pixel blends its four source pixels.
// Internal to the clock renderers.
#pragma once
#include <cstdint>

#include "clock/CClockRenderer.h"

// The device shows pixels 16/15 as tall as wide; the source is sampled 15/16 as far vertically.
constexpr double VERTICAL_STRETCH = 1.0666666666666667;
constexpr double VERTICAL_SAMPLING = 0.9375;

// An option used as an index into a table of count entries: fallback when it lies outside.
inline int IndexOrDefault(int index, int count, int fallback) { return index >= 0 && index < count ? index : fallback; }

// The rectangle of the picture, cut to it, where the hand box turned about the centre can hold
// pixels: the turned corners, widened by a margin.
ClockRectangle TurnedHandRectangle(const ClockRectangle& box, int centreX, int centreY, double cosine, double sine);
// How far the shadow of hand (SECOND_HAND, MINUTE_HAND or HOUR_HAND) falls under the options (they
// ask for shadows): the second hand is the highest, lower hands may reach height 0 or below.
void ShadowOffset(const ClockOptions& options, int hand, int& x, int& y);

// The shadow of a pixel: black, a quarter as opaque; a clear pixel stays clear.
inline std::uint32_t Darken(std::uint32_t pixel) {
  std::uint32_t transparency = pixel >> 24;
  return (255u - (255u - transparency) / 4u) << 24;
}

// The four source pixels around a turned position blended by its fractions fx and fy, each channel
// (transparency too) on its own and cut to 0..255.
inline std::uint32_t InterpolatePixel(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                                      double fx, double fy) {
  double weight00 = (1.0 - fx) * (1.0 - fy);
  double weight10 = fx * (1.0 - fy);
  double weight01 = (1.0 - fx) * fy;
  double weight11 = fx * fy;
  std::uint32_t pixel = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double value = ((p00 >> shift) & 0xFFu) * weight00 + ((p10 >> shift) & 0xFFu) * weight10 +
                   ((p01 >> shift) & 0xFFu) * weight01 + ((p11 >> shift) & 0xFFu) * weight11;
    // A sample just left of or above the picture has a negative fraction; its sum may fall below 0.
    std::uint32_t channel = value > 255.0 ? 255u : value < 0.0 ? 0u : static_cast<std::uint32_t>(value);
    pixel |= channel << shift;
  }
  return pixel;
}
