// Synthetic clock hands for tests: an opaque bar pointing right from the centre (the hands' zero
// position) on a clear 720 x 576 picture.
#pragma once
#include <cstdint>

#include "clock/CPicture.h"

inline CPicture MakeHand(int length, int halfThickness, std::uint32_t colour) {
  CPicture hand;
  hand.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  hand.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  for (int x = 356; x < 360 + length; ++x)
    for (int y = 288 - halfThickness; y <= 288 + halfThickness; ++y) hand.SetPixel(x, y, colour);
  return hand;
}
