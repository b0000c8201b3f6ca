#include "clock/CClockRenderer.h"
#include "clock/ClockRendererReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
constexpr int CENTRE_X = 360;
constexpr int CENTRE_Y = 288;
constexpr std::uint32_t RED = 0x00FF0000u;  // pixels: blue lowest, transparency highest
constexpr std::uint32_t GREEN = 0x0000FF00u;
constexpr std::uint32_t BLUE = 0x000000FFu;

std::uint32_t TransparencyOf(std::uint32_t pixel) { return pixel >> 24; }

// A hand in its zero position: a bar pointing right from the centre, with a half-transparent fringe
// above and below so interpolation and the shadow darkening both see partial transparency.
CPicture MakeHand(int length, int halfThickness, std::uint32_t colour, int centreX = CENTRE_X, int centreY = CENTRE_Y) {
  CPicture hand;
  hand.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  hand.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  for (int x = centreX - 4; x < centreX + length && x < CLOCK_PICTURE_WIDTH; ++x) {
    for (int y = centreY - halfThickness - 1; y <= centreY + halfThickness + 1; ++y) {
      bool fringe = y < centreY - halfThickness || y > centreY + halfThickness;
      hand.SetPixel(x, y, colour | (fringe ? 0x80000000u : 0u));
    }
  }
  return hand;
}

CPicture MakeClear() {
  CPicture picture;
  picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  picture.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  return picture;
}

ClockOptions NoShadows(int precision = 2) {
  ClockOptions options;
  options.shadows = false;
  options.precision = precision;
  return options;
}

struct Hands {
  CPicture hour = MakeHand(120, 3, RED);
  CPicture minute = MakeHand(180, 2, GREEN);
  CPicture second = MakeHand(220, 1, BLUE);
};
}  // namespace

TEST(ClockAngles, KnownTimes) {
  EXPECT_DOUBLE_EQ(HourAngle(0), 1.570796326795);
  EXPECT_NEAR(HourAngle(3 * 3600), 0.0, 1e-12);             // three o'clock
  EXPECT_NEAR(MinuteAngle(15 * 60), 0.0, 1e-12);
  EXPECT_NEAR(SecondAngle(45), -3.14159265359, 1e-11);      // nine o'clock
  EXPECT_NEAR(HourAngle(6 * 3600), -1.570796326795, 1e-11);
}

TEST(ClockRenderer, HandsPointUpAtMidnightAndAsDrawnAtThree) {
  Hands hands;
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, CENTRE_X, CENTRE_Y, NoShadows());

  const CPicture& midnight = renderer.RenderSecond(0, 0, 0);
  // All three point up, stretched by 16/15; the second hand is composed last, so it covers the others.
  EXPECT_EQ(midnight.GetPixel(CENTRE_X, CENTRE_Y - 100) & 0x00FFFFFFu, BLUE);
  EXPECT_EQ(TransparencyOf(midnight.GetPixel(CENTRE_X, CENTRE_Y - 100)), 0u);
  // Above the hour and minute hands' reach, only the second hand remains: 220 px long is 234 px tall.
  EXPECT_EQ(TransparencyOf(midnight.GetPixel(CENTRE_X, CENTRE_Y - 230)), 0u);
  EXPECT_EQ(midnight.GetPixel(CENTRE_X, CENTRE_Y - 240), PIXEL_CLEAR);
  EXPECT_EQ(midnight.GetPixel(CENTRE_X + 100, CENTRE_Y), PIXEL_CLEAR);

  // 3:00:00 — the hour hand points right exactly as drawn; minute and second hands point up.
  const CPicture& three = renderer.RenderSecond(3 * 3600, 0, 0);
  EXPECT_EQ(three.GetPixel(CENTRE_X + 100, CENTRE_Y), hands.hour.GetPixel(CENTRE_X + 100, CENTRE_Y));
  EXPECT_EQ(three.GetPixel(CENTRE_X + 130, CENTRE_Y), PIXEL_CLEAR);
  // The minute hand covers the hour hand where both lie, above the centre.
  EXPECT_EQ(three.GetPixel(CENTRE_X, CENTRE_Y - 150) & 0x00FFFFFFu, BLUE);
}

TEST(ClockRenderer, FirstRenderingDrawsEveryHandEvenNearItsStartingAngle) {
  // 3:00:00 and a quarter past: the hour and minute angles are within a step of 0.0, the angle a run
  // starts from; the hands must still be drawn on the first call (a preview at that time).
  Hands hands;
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, CENTRE_X, CENTRE_Y, NoShadows());
  const CPicture& picture = renderer.RenderSecond(3 * 3600 + 15 * 60, 15 * 60, 30);
  EXPECT_EQ(renderer.GetRenderCount(HOUR_HAND), 1);
  EXPECT_EQ(renderer.GetRenderCount(MINUTE_HAND), 1);
  EXPECT_EQ(picture.GetPixel(CENTRE_X + 99, CENTRE_Y + 14) & 0x00FFFFFFu, RED);  // 7.5 degrees below
  EXPECT_EQ(picture.GetPixel(CENTRE_X + 150, CENTRE_Y) & 0x00FFFFFFu, GREEN);
}

TEST(ClockRenderer, CompositeOrderIsHourMinuteSecond) {
  Hands hands;
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, CENTRE_X, CENTRE_Y, NoShadows());
  // 0:00:15: hour and minute up, second right. Where hour and minute overlap, the minute hand wins.
  const CPicture& picture = renderer.RenderSecond(0, 0, 15);
  EXPECT_EQ(picture.GetPixel(CENTRE_X, CENTRE_Y - 60) & 0x00FFFFFFu, GREEN);
  EXPECT_EQ(picture.GetPixel(CENTRE_X + 200, CENTRE_Y) & 0x00FFFFFFu, BLUE);
}

// Tiny hands: the counts do not depend on the pictures, and a full run of them stays quick.
struct TinyHands {
  CPicture hour = MakeHand(8, 0, RED);
  CPicture minute = MakeHand(10, 0, GREEN);
  CPicture second = MakeHand(12, 0, BLUE);
};

TEST(ClockRenderer, RenderCountsPrecisionSixty) {
  TinyHands hands;
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, CENTRE_X, CENTRE_Y, NoShadows(0));
  for (int h = 0; h < 12; ++h)
    for (int m = 0; m < 60; ++m)
      for (int s = 0; s < 60; ++s) renderer.RenderSecond(HourHandTime(h, m, s), MinuteHandTime(m, s), s);
  EXPECT_EQ(renderer.GetRenderCount(HOUR_HAND), 60);
  EXPECT_EQ(renderer.GetRenderCount(MINUTE_HAND), 720);
  EXPECT_EQ(renderer.GetRenderCount(SECOND_HAND), 43200);
}

TEST(ClockRenderer, PrecisionFifteenRerendersAfter180Or181Seconds) {
  TinyHands hands;
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, CENTRE_X, CENTRE_Y, NoShadows(2));
  std::vector<int> renderTimes;
  for (int t = 0; t < 2 * 3600; ++t) {
    int before = renderer.GetRenderCount(HOUR_HAND);
    renderer.RenderSecond(t, t % 3600, t % 60);
    if (renderer.GetRenderCount(HOUR_HAND) != before) renderTimes.push_back(t);
  }
  ASSERT_GT(renderTimes.size(), 30u);
  bool saw181 = false;
  for (std::size_t i = 1; i < renderTimes.size(); ++i) {
    int gap = renderTimes[i] - renderTimes[i - 1];
    EXPECT_TRUE(gap == 180 || gap == 181) << "gap " << gap << " at " << renderTimes[i];
    saw181 = saw181 || gap == 181;
  }
  EXPECT_TRUE(saw181);  // rounding at the step boundary decides, exactly as compared
}

TEST(ClockRenderer, ShadowOffsets) {
  struct Case {
    int handHeight;
    bool different;
    int lightH, lightV;
    int expected[3][2];  // second, minute, hour
    const char* why;
  };
  const Case cases[] = {
      {5, true, 0, 0, {{-6, -6}, {-3, -3}, {0, 0}}, "defaults: heights 6, 3, 0"},
      {0, true, 0, 0, {{-1, -1}, {0, 0}, {1, 1}}, "height 1: the hour hand's height is -1"},
      {7, false, 0, 0, {{-8, -8}, {-8, -8}, {-8, -8}}, "same height 8 for all"},
      {7, false, 1, 1, {{0, 0}, {0, 0}, {0, 0}}, "light from the centre"},
      {3, true, 2, 1, {{4, 0}, {2, 0}, {0, 0}}, "light from the right only"},
      {9, true, 7, -1, {{-6, -6}, {-3, -3}, {0, 0}}, "indexes outside their lists fall back to defaults"},
  };
  Hands hands;
  for (const Case& c : cases) {
    ClockOptions options;
    options.handHeight = c.handHeight;
    options.differentHeights = c.different;
    options.lightHorizontal = c.lightH;
    options.lightVertical = c.lightV;
    CClockRenderer renderer;
    renderer.Prepare(hands.hour, hands.minute, hands.second, CENTRE_X, CENTRE_Y, options);
    for (int hand = 0; hand < 3; ++hand) {
      EXPECT_EQ(renderer.GetShadowX(hand), c.expected[hand][0]) << c.why;
      EXPECT_EQ(renderer.GetShadowY(hand), c.expected[hand][1]) << c.why;
    }
  }
}

TEST(ClockRenderer, ShadowLiesAwayFromTheLight) {
  // Only a second hand, at 0:00:15 (pointing right): its shadow lies 6 right and 6 down.
  CPicture clear = MakeClear();
  CPicture second = MakeHand(200, 1, BLUE);
  CClockRenderer renderer;
  renderer.Prepare(clear, clear, second, CENTRE_X, CENTRE_Y, ClockOptions{});
  const CPicture& picture = renderer.RenderSecond(0, 0, 15);
  EXPECT_EQ(picture.GetPixel(CENTRE_X + 100, CENTRE_Y + 6), 0xC0000000u);  // opaque hand -> 192
  EXPECT_EQ(picture.GetPixel(CENTRE_X + 100, CENTRE_Y - 6), PIXEL_CLEAR);
  EXPECT_EQ(picture.GetPixel(CENTRE_X + 100, CENTRE_Y) & 0x00FFFFFFu, BLUE);
}

TEST(ClockRenderer, SeeThroughHandGivesReversedBoxAndNothingShows) {
  CPicture clear = MakeClear();
  ClockRectangle box = CClockRenderer::FindHandBox(clear);
  EXPECT_EQ(box.left, 344);
  EXPECT_EQ(box.top, 272);
  EXPECT_EQ(box.right, 16);
  EXPECT_EQ(box.bottom, 16);
  CClockRenderer renderer;
  renderer.Prepare(clear, clear, clear, CENTRE_X, CENTRE_Y, ClockOptions{});
  const CPicture& picture = renderer.RenderSecond(1234, 1234 % 3600, 34);
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; y += 3)
    for (int x = 0; x < CLOCK_PICTURE_WIDTH; x += 3) ASSERT_EQ(picture.GetPixel(x, y), PIXEL_CLEAR);
}

TEST(ClockRenderer, HandAtTheEdgeHasBoxBeyondFrameAndRectangleInside) {
  // A hand reaching the right edge from a centre near it.
  CPicture clear = MakeClear();
  CPicture hand = MakeHand(200, 2, RED, 600, 500);
  ClockRectangle box = CClockRenderer::FindHandBox(hand);
  EXPECT_EQ(box.right, 719 + 16);
  CClockRenderer renderer;
  renderer.Prepare(hand, clear, clear, 600, 500, NoShadows());
  renderer.RenderSecond(3 * 3600, 0, 0);
  const ClockRectangle& r = renderer.GetRectangle(HOUR_HAND);
  EXPECT_EQ(r.right, 719);
  EXPECT_EQ(r.bottom, 500 + 20 + 8);  // trunc(16/15 x 19) = 20 below the centre, widened by 8
  // Drawn up to the frame's last column, which the composite's width (right - left) leaves out.
  EXPECT_EQ(renderer.GetRenderCount(HOUR_HAND), 1);
  EXPECT_NE(renderer.RenderSecond(3 * 3600, 0, 0).GetPixel(718, 500), PIXEL_CLEAR);
}

// A hand with a faint halo: scattered see-through pixels (transparency 240..254) that are not clear,
// up to the picture's edges, so interpolation near them can still come out visible.
CPicture MakeHaloHand(int length, int halfThickness, std::uint32_t colour, int centreX, int centreY, unsigned seed) {
  CPicture hand = MakeHand(length, halfThickness, colour, centreX, centreY);
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>((seed >> 8) % CLOCK_PICTURE_WIDTH);
    int y = static_cast<int>((seed >> 4) % CLOCK_PICTURE_HEIGHT);
    if (i % 50 == 0) x = i % 100 == 0 ? 0 : CLOCK_PICTURE_WIDTH - 1;
    hand.SetPixel(x, y, colour | static_cast<std::uint32_t>(240 + seed % 15) << 24);
  }
  return hand;
}

// The rectangle-only rendering must give the very pixels of the plain whole-frame renderer, with and
// without shadows, at the coarsest and finest steps, with a centre off the middle and a hand cut by
// the frame.
TEST(ClockRenderer, RectanglesOnlyMatchWholeFrames) {
  CPicture hour = MakeHand(150, 4, RED, 300, 250);
  CPicture minute = MakeHaloHand(250, 2, GREEN, 300, 250, 7);
  CPicture second = MakeHaloHand(420, 1, BLUE, 300, 250, 11);
  struct Case {
    bool shadows;
    int precision;
    int lightHorizontal;
    int lightVertical;
  };
  const Case cases[] = {{true, 5, 2, 0}, {false, 5, 0, 0}, {true, 0, 0, 0}, {false, 0, 1, 2}, {true, 2, 1, 1}};
  for (const Case& c : cases) {
    ClockOptions options;
    options.shadows = c.shadows;
    options.precision = c.precision;
    options.lightHorizontal = c.lightHorizontal;
    options.lightVertical = c.lightVertical;
    CClockRenderer fast;
    CClockRendererReference reference;
    fast.Prepare(hour, minute, second, 300, 250, options);
    reference.Prepare(hour, minute, second, 300, 250, options);
    // Seconds spread over the dial, with runs of consecutive ones.
    for (int t = 0; t < 43200; t += (t % 600 < 20 ? 1 : 347)) {
      const CPicture& a = fast.RenderSecond(t, t % 3600, t % 60);
      const CPicture& b = reference.RenderSecond(t, t % 3600, t % 60);
      ASSERT_EQ(0, std::memcmp(a.GetBits(), b.GetBits(), 4u * CLOCK_PICTURE_WIDTH * CLOCK_PICTURE_HEIGHT))
          << "t=" << t << " shadows " << c.shadows << " precision " << c.precision;
    }
  }
}
