/*
 * Gives the renderers two pure calculations per hand: the inclusive rectangle its turned picture
 * can touch, and the offset of its shadow. Neither keeps state, so equal inputs give every caller
 * equal results.
 */
#include "clock/HandGeometry.h"

#include <algorithm>

namespace {
constexpr int RECTANGLE_MARGIN = 8;
constexpr int LIGHT_FACTORS[3] = {-1, 0, 1};
constexpr int HEIGHT_DIFFERENCES[8] = {1, 1, 2, 2, 3, 3, 3, 3};
}  // namespace

ClockRectangle TurnedHandRectangle(const ClockRectangle& box, int centreX, int centreY, double cosine, double sine) {
  int corners[4][2] = {{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
  ClockRectangle r;
  for (int i = 0; i < 4; ++i) {
    int x = corners[i][0] - centreX;
    int y = corners[i][1] - centreY;
    // With cosine 0 and sine 1 a corner 90 pixels above the centre lands 90 to its left; unturned,
    // the stretch puts it 96 above.
    int mappedX = centreX + static_cast<int>(x * cosine + y * sine);
    int mappedY = centreY + static_cast<int>(VERTICAL_STRETCH * (y * cosine - x * sine));
    if (i == 0) r = {mappedX, mappedY, mappedX, mappedY};
    r.left = std::min(r.left, mappedX);
    r.top = std::min(r.top, mappedY);
    r.right = std::max(r.right, mappedX);
    r.bottom = std::max(r.bottom, mappedY);
  }
  // The margin also absorbs the casts, which cut towards zero. A hand turned wholly off the
  // picture gives an inverted rectangle, with left > right or top > bottom.
  return {std::max(r.left - RECTANGLE_MARGIN, 0), std::max(r.top - RECTANGLE_MARGIN, 0),
          std::min(r.right + RECTANGLE_MARGIN, CLOCK_PICTURE_WIDTH - 1),
          std::min(r.bottom + RECTANGLE_MARGIN, CLOCK_PICTURE_HEIGHT - 1)};
}

void ShadowOffset(const ClockOptions& options, int hand, int& x, int& y) {
  int handHeight = IndexOrDefault(options.handHeight, 8, 5);
  int difference = options.differentHeights ? HEIGHT_DIFFERENCES[handHeight] : 0;
  // With handHeight 5 and different heights, hands 0, 1 and 2 get 6, 3 and 0; with handHeight 0
  // they get 1, 0 and -1, and a negative height throws the shadow the opposite way.
  int height = (handHeight + 1) - hand * difference;
  x = LIGHT_FACTORS[IndexOrDefault(options.lightHorizontal, 3, 0)] * height;
  y = LIGHT_FACTORS[IndexOrDefault(options.lightVertical, 3, 0)] * height;
}
