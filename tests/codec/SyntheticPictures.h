// Synthetic clock pictures for the codec tests and benchmark: hands like the renderer draws them
// (anti-aliased opaque strokes with semi-transparent shadows on a clear picture) and seeded random ones.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "clock/CPicture.h"

inline std::uint32_t MakePixel(int red, int green, int blue, int transparency) {
  return (static_cast<std::uint32_t>(transparency) << 24) | (static_cast<std::uint32_t>(red) << 16) |
         (static_cast<std::uint32_t>(green) << 8) | static_cast<std::uint32_t>(blue);
}

inline void ClearClockPicture(CPicture& picture, int width = CLOCK_PICTURE_WIDTH, int height = CLOCK_PICTURE_HEIGHT) {
  picture.Create(width, height);
  for (int y = 0; y < height; ++y) std::fill(picture.GetRow(y), picture.GetRow(y) + width, PIXEL_CLEAR);
}

// Draws a stroke from (x0, y0) to (x1, y1) with the given half width; edge pixels get partial opacity.
// A pixel keeps whichever of the old and the new stroke is more opaque there.
inline void DrawStroke(CPicture& picture, double x0, double y0, double x1, double y1, double halfWidth,
                       std::uint32_t colour, double opacity) {
  int left = std::max(0, static_cast<int>(std::min(x0, x1) - halfWidth - 2));
  int right = std::min(picture.GetWidth() - 1, static_cast<int>(std::max(x0, x1) + halfWidth + 2));
  int top = std::max(0, static_cast<int>(std::min(y0, y1) - halfWidth - 2));
  int bottom = std::min(picture.GetHeight() - 1, static_cast<int>(std::max(y0, y1) + halfWidth + 2));
  double dx = x1 - x0, dy = y1 - y0;
  double lengthSquared = std::max(dx * dx + dy * dy, 1e-9);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / lengthSquared, 0.0, 1.0);
      double distance = std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
      double coverage = std::clamp(halfWidth + 0.5 - distance, 0.0, 1.0) * opacity;
      if (coverage <= 0.0) continue;
      int transparency = 255 - static_cast<int>(coverage * 255.0);
      if (transparency >= static_cast<int>(picture.GetPixel(x, y) >> 24)) continue;
      picture.SetPixel(x, y, (colour & 0xFFFFFFu) | (static_cast<std::uint32_t>(transparency) << 24));
    }
  }
}

// Hour, minute and second hands at the time given in seconds, with shadows offset down and right.
inline void DrawHandsPicture(CPicture& picture, int seconds) {
  ClearClockPicture(picture);
  const double centreX = 360, centreY = 288, pi = 3.14159265358979;
  struct Hand { double angle, length, halfWidth; std::uint32_t colour; };
  Hand hands[3] = {
      {2 * pi * (seconds % 43200) / 43200.0, 150, 6, MakePixel(40, 40, 60, 0)},
      {2 * pi * (seconds % 3600) / 3600.0, 220, 4, MakePixel(30, 30, 40, 0)},
      {2 * pi * (seconds % 60) / 60.0, 240, 1.5, MakePixel(200, 20, 20, 0)},
  };
  for (const Hand& hand : hands) {
    double endX = centreX + hand.length * std::sin(hand.angle), endY = centreY - hand.length * std::cos(hand.angle);
    DrawStroke(picture, centreX + 8, centreY + 8, endX + 8, endY + 8, hand.halfWidth + 1, 0, 0.45);
  }
  for (const Hand& hand : hands) {
    double endX = centreX + hand.length * std::sin(hand.angle), endY = centreY - hand.length * std::cos(hand.angle);
    DrawStroke(picture, centreX, centreY, endX, endY, hand.halfWidth, hand.colour, 1.0);
  }
}

// A clear picture with count random macroblocks of random kinds: noise, gradients, flat colours,
// semi-transparent areas, and nearly clear ones with a single visible pixel.
inline void DrawRandomPicture(CPicture& picture, std::uint32_t seed, int count) {
  ClearClockPicture(picture);
  std::mt19937 random(seed);
  auto next = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int i = 0; i < count; ++i) {
    int x0 = 16 * next(0, picture.GetWidth() / 16 - 1), y0 = 16 * next(0, picture.GetHeight() / 16 - 1);
    int kind = next(0, 4);
    int red = next(0, 255), green = next(0, 255), blue = next(0, 255), transparency = next(0, 255);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        std::uint32_t pixel = PIXEL_CLEAR;
        switch (kind) {
          case 0: pixel = MakePixel(next(0, 255), next(0, 255), next(0, 255), next(0, 255)); break;
          case 1: pixel = MakePixel((red + 8 * x) % 256, (green + 8 * y) % 256, blue, (transparency + x * y) % 256); break;
          case 2: pixel = MakePixel(red, green, blue, transparency); break;
          case 3: pixel = MakePixel(red, green, blue, next(200, 255)); break;
          default: pixel = (x == 5 && y == 11) ? MakePixel(red, green, blue, 239) : MakePixel(0, 0, 0, next(240, 255)); break;
        }
        picture.SetPixel(x0 + x, y0 + y, pixel);
      }
    }
  }
}
