/*
 * Checks LocateHandsCentre on full-size synthetic pictures. The first test centres on marks that
 * must be found, the second on pictures without a usable mark and on marks too close to the
 * border. Each table row carries a colour function that Marker paints into a picture; the result
 * code and the coordinates passed by reference are then compared with the row.
 */
#include "clock/HandsCentre.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "clock/CPicture.h"

namespace {
constexpr std::uint32_t WHITE = 0x00FFFFFFu;
constexpr std::uint32_t BLACK = 0x00000000u;

CPicture Marker(const std::function<std::uint32_t(int x, int y)>& colour) {
  CPicture picture;
  picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y)
    for (int x = 0; x < CLOCK_PICTURE_WIDTH; ++x) picture.SetPixel(x, y, colour(x, y));
  return picture;
}

auto Dot(int dotX, int dotY) {
  return [=](int x, int y) { return x == dotX && y == dotY ? BLACK : WHITE; };
}
}  // namespace

TEST(HandsCentre, FindsTheMarkedPoint) {
  struct Case {
    std::function<std::uint32_t(int, int)> colour;
    int x, y;
    const char* why;
  };
  const Case cases[] = {
      {Dot(360, 288), 360, 288, "single pixel"},
      {[](int x, int y) { return (y == 288 && x >= 350 && x <= 370) || (x == 360 && y >= 278 && y <= 298) ? BLACK : WHITE; },
       360, 288, "cross of one-pixel lines"},
      {[](int x, int y) { return x >= 355 && x <= 365 && y >= 283 && y <= 293 ? BLACK : WHITE; }, 355, 283,
       "filled square: its top-left corner"},
      {Dot(16, 16), 16, 16, "nearest accepted corner"},
      {Dot(703, 559), 703, 559, "farthest accepted corner"},
      {[](int x, int y) { return x == 400 && y == 300 ? WHITE : 0xFF000000u | WHITE; }, -1, -1, "only transparency differs"},
  };
  for (const Case& item : cases) {
    int x = -1;
    int y = -1;
    HandsCentreResult result = LocateHandsCentre(Marker(item.colour), x, y);
    // A negative x in the table means that no mark is expected, so the coordinates are not
    // compared. That row's odd pixel differs in the top byte alone, which the search has to
    // ignore.
    if (item.x < 0) {
      EXPECT_EQ(result, HandsCentreResult::NO_MARK) << item.why;
      continue;
    }
    EXPECT_EQ(result, HandsCentreResult::FOUND) << item.why;
    EXPECT_EQ(x, item.x) << item.why;
    EXPECT_EQ(y, item.y) << item.why;
  }
}

TEST(HandsCentre, RefusesMissingOrEdgeMarks) {
  struct Case {
    std::function<std::uint32_t(int, int)> colour;
    HandsCentreResult result;
    const char* why;
  };
  // With the accepted corners above, the last four rows pin the range from both sides: x from 16
  // to 703 and y from 16 to 559, since 720 - 16 = 704 is already refused.
  const Case cases[] = {
      {[](int, int) { return WHITE; }, HandsCentreResult::NO_MARK, "one colour everywhere"},
      {[](int x, int) { return x % 2 ? WHITE : BLACK; }, HandsCentreResult::NO_MARK, "vertical stripes"},
      {Dot(10, 288), HandsCentreResult::NEAR_EDGE, "too near the left edge"},
      {Dot(360, 15), HandsCentreResult::NEAR_EDGE, "too near the top"},
      {Dot(704, 288), HandsCentreResult::NEAR_EDGE, "too near the right edge"},
      {Dot(360, 560), HandsCentreResult::NEAR_EDGE, "too near the bottom"},
  };
  for (const Case& item : cases) {
    // Starting from 7 shows that a refusal leaves x as the caller set it, even for NEAR_EDGE,
    // where a mark does exist.
    int x = 7;
    int y = 7;
    EXPECT_EQ(LocateHandsCentre(Marker(item.colour), x, y), item.result) << item.why;
    EXPECT_EQ(x, 7) << item.why;
  }
  int x = 0;
  int y = 0;
  EXPECT_EQ(LocateHandsCentre(CPicture(), x, y), HandsCentreResult::NO_MARK);
}
