/*
 * Checks the pixel operations of CPicture on small pictures whose results can be worked out by
 * hand: filling, copying, blending, halving, tests for clear rows and columns, and combining a
 * pair. A pixel is one 32-bit value with transparency in the top byte, where 0 is opaque and 255
 * is clear. The blend is additionally compared with a plain channel-by-channel formula over its
 * transparency and source channel range, and the lane division is checked separately over the
 * range of sums a blend can reach.
 */
#include "clock/CPicture.h"
#include "clock/PixelBlend.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Shifts bind tighter than |, so no brackets are needed. Arguments must stay within 0 to 255, or
// they spill into the neighbouring channel.
constexpr std::uint32_t Pixel(std::uint32_t transparency, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return transparency << 24 | red << 16 | green << 8 | blue;
}

CPicture Filled(int width, int height, std::uint32_t pixel) {
  CPicture picture;
  picture.Create(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, pixel);
  return picture;
}

// Each pixel tells where it came from, so a shifted copy shows.
CPicture Numbered(int width, int height) {
  // y * 1000 + x is unique as long as the width does not exceed 1000, which holds for the small
  // pictures here.
  CPicture picture;
  picture.Create(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, static_cast<std::uint32_t>(y * 1000 + x));
  return picture;
}
}  // namespace

TEST(PictureFill, ConvertsTheColourReferenceAndCutsAtTheEdges) {
  CPicture picture = Filled(6, 4, PIXEL_CLEAR);
  // Starting at (4, 2) in a 6 x 4 picture, the 10 x 10 rectangle shrinks to columns 4 and 5 and
  // rows 2 and 3. The checks take its two opposite corners and the neighbours just outside.
  picture.Fill(0x40332211u, 4, 2, 10, 10);  // red 0x11, green 0x22, blue 0x33, transparency 0x40
  EXPECT_EQ(picture.GetPixel(4, 2), Pixel(0x40, 0x11, 0x22, 0x33));
  EXPECT_EQ(picture.GetPixel(5, 3), Pixel(0x40, 0x11, 0x22, 0x33));
  EXPECT_EQ(picture.GetPixel(3, 2), PIXEL_CLEAR);
  EXPECT_EQ(picture.GetPixel(4, 1), PIXEL_CLEAR);
}

TEST(PictureFill, ZeroSizeMeansTheWholePicture) {
  CPicture picture = Filled(5, 3, PIXEL_CLEAR);
  picture.Fill(0, 0, 0, 0, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(picture.GetPixel(x, y), 0u);
}

TEST(PictureFill, RectangleOutsideDoesNothing) {
  CPicture picture = Filled(4, 4, PIXEL_CLEAR);
  // Column 4 is the first one past the right edge. The second rectangle covers -3 and -2 in both
  // directions, so it ends before the picture begins.
  picture.Fill(0, 4, 0, 2, 2);
  picture.Fill(0, -3, -3, 2, 2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(picture.GetPixel(x, y), PIXEL_CLEAR);
}

TEST(PictureBlit, CopyTakesTheTopLeftOfALargerSource) {
  CPicture source = Numbered(8, 6);
  CPicture target = Filled(4, 3, PIXEL_CLEAR);
  target.Blit(source, 0, 0, 4, 3, 0, 0, BlitMode::COPY);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.GetPixel(x, y), source.GetPixel(x, y));
}

TEST(PictureBlit, CopyIsCutByBothPictures) {
  CPicture source = Numbered(5, 5);
  CPicture target = Filled(6, 6, PIXEL_CLEAR);
  // Destination leaves 3 columns and 4 rows, the source from (3, 1) leaves 2 columns and 4 rows.
  target.Blit(source, 3, 2, 100, 100, 3, 1, BlitMode::COPY);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Two columns fit, since the source leaves 5 - 3 = 2, and rows 2 to 5 are filled. The
      // columns start at 3 in both pictures, while row 2 comes from source row 1, hence y - 1.
      bool inside = x >= 3 && x < 5 && y >= 2 && y < 6;
      EXPECT_EQ(target.GetPixel(x, y), inside ? source.GetPixel(x, y - 1) : PIXEL_CLEAR) << x << "," << y;
    }
}

TEST(PictureBlit, BlendCases) {
  struct Case {
    std::uint32_t source, destination, expected;
    const char* why;
  };
  // For half over opaque, red is (200 * 127 + 100 * 128) / 255 = 38200 / 255, truncated to 149. In
  // the last case k is min(50, 255 - 200) = 50, so red is (100 * 205 + 60 * 50) / 255 = 92. The
  // result takes the smaller of the two transparencies.
  const Case cases[] = {
      {Pixel(240, 255, 255, 255), Pixel(0, 1, 2, 3), Pixel(0, 1, 2, 3), "transparency 240 is see-through"},
      {Pixel(255, 255, 255, 255), PIXEL_CLEAR, PIXEL_CLEAR, "fully transparent source"},
      {Pixel(239, 255, 0, 255), Pixel(0, 0, 0, 0), Pixel(0, 16, 0, 16), "239 still blends: 255 * 16 / 255"},
      {Pixel(0, 10, 20, 30), Pixel(77, 200, 200, 200), Pixel(0, 10, 20, 30), "opaque source replaces"},
      {Pixel(128, 200, 100, 0), Pixel(0, 100, 200, 255), Pixel(0, 149, 150, 128),
       "half over opaque: (s * 127 + d * 128) / 255, truncated"},
      {Pixel(100, 255, 128, 1), PIXEL_CLEAR, Pixel(100, 155, 77, 0), "onto clear: scaled source, its transparency"},
      {Pixel(50, 100, 0, 255), Pixel(200, 60, 255, 0), Pixel(50, 92, 50, 205), "k = min(ts, 255 - td) = 50"},
  };
  for (const Case& item : cases) {
    CPicture source = Filled(1, 1, item.source);
    CPicture target = Filled(1, 1, item.destination);
    target.Blit(source, 0, 0, 1, 1, 0, 0, BlitMode::BLEND);
    EXPECT_EQ(target.GetPixel(0, 0), item.expected) << item.why;
  }
}

// Two sums share one 32-bit word, 16 bits each. The weights add up to at most 255, so a sum stays
// at or below 255 * 255 = 65025 and fits its lane. The upper lane counts down while the lower
// counts up, so both run through the whole range and a carry between them would show: for x = 254
// the lanes must give 0 and 254.
TEST(PictureBlit, LaneDivisionIsExactOverTheBlendsWholeRange) {
  for (std::uint32_t x = 0; x <= 255 * 255; ++x) {
    std::uint32_t other = 255 * 255 - x;
    ASSERT_EQ(DivideLanesBy255(x | other << 16), x / 255 | (other / 255) << 16) << x;
  }
}

namespace {
// The blend as stated, one channel at a time.
std::uint32_t BlendByFormula(std::uint32_t source, std::uint32_t destination) {
  std::uint32_t ts = source >> 24, td = destination >> 24;
  if (ts >= 240) return destination;
  // Limiting k to 255 - td keeps the destination's share small where the destination is itself
  // nearly clear; at td = 255 it contributes nothing.
  std::uint32_t k = std::min(ts, 255 - td);
  std::uint32_t result = std::min(ts, td) << 24;
  // The division comes before the shift, so each channel is truncated by itself before it moves
  // into place.
  for (int shift = 0; shift < 24; shift += 8)
    result |= (((source >> shift) & 0xFF) * (255 - ts) + ((destination >> shift) & 0xFF) * k) / 255 << shift;
  return result;
}
}  // namespace

// Every source transparency, destination transparency and source channel value (16 M pixels), with
// destination channels varied alongside.
TEST(PictureBlit, BlendMatchesTheFormulaForAllTransparenciesAndChannels) {
  CPicture source, target;
  source.Create(256, 256);
  target.Create(256, 256);
  for (std::uint32_t ts = 0; ts < 256; ++ts) {
    for (std::uint32_t y = 0; y < 256; ++y) {
      for (std::uint32_t x = 0; x < 256; ++x) {
        // Red and green run through 0 to 255 along a row, and so does blue, because 7 is odd and
        // the steps visit each remainder of 256 once.
        source.SetPixel(x, y, Pixel(ts, x, 255 - x, (x * 7 + y) & 0xFF));
        target.SetPixel(x, y, Pixel(y, (x + y + ts) & 0xFF, (x * y) & 0xFF, 255 - ((x + ts) & 0xFF)));
      }
    }
    // Blit overwrites the target, so the formula needs the destination pixels saved beforehand.
    CPicture before(target, 0, 0, 256, 256);
    target.Blit(source, 0, 0, 256, 256, 0, 0, BlitMode::BLEND);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        std::uint32_t expected = BlendByFormula(source.GetPixel(x, y), before.GetPixel(x, y));
        ASSERT_EQ(target.GetPixel(x, y), expected) << "ts " << ts << " at " << x << ", " << y;
      }
    }
  }
}

// The mean is plain for each channel and not weighted by transparency: the fully clear pixel of
// the left block still adds its 255 to red and green. The right block is uniform and must come out
// unchanged.
TEST(PictureHalve, AveragesAllFourChannelsTruncated) {
  CPicture picture;
  picture.Create(4, 2);
  const std::uint32_t left[4] = {Pixel(0, 0, 0, 1), Pixel(255, 255, 255, 2), Pixel(3, 10, 0, 0),
                                 Pixel(4, 10, 0, 0)};
  picture.SetPixel(0, 0, left[0]);
  picture.SetPixel(1, 0, left[1]);
  picture.SetPixel(0, 1, left[2]);
  picture.SetPixel(1, 1, left[3]);
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) picture.SetPixel(x, y, Pixel(255, 9, 9, 9));
  picture.Halve();
  ASSERT_EQ(picture.GetWidth(), 2);
  ASSERT_EQ(picture.GetHeight(), 1);
  EXPECT_EQ(picture.GetPixel(0, 0), Pixel(65, 68, 63, 0));  // (0+255+3+4)/4, (0+255+10+10)/4, 255/4, 3/4
  EXPECT_EQ(picture.GetPixel(1, 0), Pixel(255, 9, 9, 9));
}

// A pixel counts as clear when its transparency is at least 255 minus the tolerance, so 15 gives
// 240, the same limit from which a blend leaves the destination alone. Colour plays no part: the
// white pixel at 240 passes, and with tolerance 0 it fails.
TEST(PictureClearTests, ToleranceFifteenMeansTransparency240) {
  CPicture picture = Filled(3, 3, PIXEL_CLEAR);
  picture.SetPixel(1, 1, Pixel(240, 255, 255, 255));
  EXPECT_TRUE(picture.IsRowClear(1, 15));
  EXPECT_TRUE(picture.IsColumnClear(1, 15));
  EXPECT_FALSE(picture.IsRowClear(1, 0));
  picture.SetPixel(2, 1, Pixel(239, 0, 0, 0));
  EXPECT_FALSE(picture.IsRowClear(1, 15));
  EXPECT_FALSE(picture.IsColumnClear(2, 15));
  EXPECT_TRUE(picture.IsRowClear(0, 15));
  EXPECT_TRUE(picture.IsColumnClear(0, 15));
}

TEST(PictureCombinePair, Cases) {
  struct Case {
    std::uint32_t onWhite, onBlack, expected;
    const char* why;
  };
  // The results fit (white + black - transparency) * 127 / opacity per channel, with transparency
  // taken from the difference between the pictures. For 200 and 50 it is 150, leaving opacity 105
  // and 100 * 127 / 105 = 120. In the fourth case the differences 255, 255 and 252 average 254, so
  // blue is (252 - 254) * 127 = -254, whose low byte is 2.
  const Case cases[] = {
      {Pixel(0, 100, 50, 255), Pixel(0, 100, 50, 255), Pixel(0, 99, 49, 254), "opaque: c * 254 / 255"},
      {Pixel(0, 255, 255, 255), Pixel(0, 0, 0, 0), Pixel(255, 0, 0, 0), "background: clear"},
      {Pixel(0, 200, 200, 200), Pixel(0, 50, 50, 50), Pixel(150, 120, 120, 120), "opacity 105: 100 * 127 / 105"},
      {Pixel(0, 255, 255, 252), Pixel(0, 0, 0, 0), Pixel(254, 127, 127, 2), "opacity 1: -254 keeps its low 8 bits"},
      {Pixel(9, 0, 0, 0), Pixel(0, 255, 255, 255), Pixel(0, 127, 127, 127), "opacity capped at 255; transparency ignored"},
  };
  // New pictures for each case, as the in-place call at the end overwrites black and so has to
  // come last.
  for (const Case& item : cases) {
    CPicture white = Filled(1, 1, item.onWhite);
    CPicture black = Filled(1, 1, item.onBlack);
    CPicture result;
    result.CombinePair(white, black);
    EXPECT_EQ(result.GetPixel(0, 0), item.expected) << item.why;
    // The picture on black may itself be the target.
    black.CombinePair(white, black);
    EXPECT_EQ(black.GetPixel(0, 0), item.expected) << item.why << " (in place)";
  }
}
