/*
 * Checks text drawing on 32-bit pictures by comparing pixels before and after, and checks how byte
 * strings decode into glyphs. The picture tests fill a plain source, build a canvas that copies
 * it, draw with one alignment, then measure the box and colours of whatever differs from the
 * source. Bounds are loose by a few pixels, as letter shapes depend on the installed fonts. The
 * decoding test skips pixels and compares laid-out glyphs, while the last test draws through the
 * assembled display layer straight into a picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "display/CDibCanvas.h"
#include "display/CFontSet.h"
#include "display/CFontTextPainter.h"
#include "display/CQtDateFormatter.h"
#include "display/DisplayLayer.h"
#include "ops/ITextPainter.h"

namespace {
// Neither white nor black, so both the text and its outline show up as changed pixels against it.
constexpr std::uint32_t GREY = 0x00404040;

class Canvas : public ::testing::Test {
protected:
  // Every canvas in a test draws through this painter; as a fixture member it outlives the
  // canvases local to the test body.
  CFontTextPainter m_Painter;
  static CPicture Grey(int width, int height, std::uint32_t pixel = GREY) {
    CPicture picture;
    picture.Create(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture.SetPixel(x, y, pixel);
    }
    return picture;
  }

  struct Changed {
    // Starts as an inside-out box that the first changed pixel collapses onto itself. If nothing
    // changed, right and bottom stay -1 and would pass any upper limit, so a count or a lower
    // limit has to be checked as well.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int white = 0, black = 0, count = 0;
  };
  // Walks the size of the first picture, so the second must be at least as large.
  static Changed Compare(const CPicture& before, const CPicture& after) {
    Changed changed;
    for (int y = 0; y < before.GetHeight(); ++y) {
      for (int x = 0; x < before.GetWidth(); ++x) {
        std::uint32_t pixel = after.GetPixel(x, y);
        // Compares all 32 bits, so a change in the top byte alone counts; the white and black
        // tallies below mask that byte out.
        if (pixel == before.GetPixel(x, y)) continue;
        ++changed.count;
        changed.left = std::min(changed.left, x);
        changed.right = std::max(changed.right, x);
        changed.top = std::min(changed.top, y);
        changed.bottom = std::max(changed.bottom, y);
        if ((pixel & 0xFFFFFF) == 0xFFFFFF) ++changed.white;
        if ((pixel & 0xFFFFFF) == 0) ++changed.black;
      }
    }
    return changed;
  }
};

TEST_F(Canvas, CopiesItsSourceExactly) {
  CPicture source = Grey(7, 5);
  // Four different byte values, so a swapped or dropped byte in the copy would show.
  source.SetPixel(3, 2, 0x12345678);
  CDibCanvas canvas(source, m_Painter);
  ASSERT_EQ(canvas.GetWidth(), 7);
  ASSERT_EQ(canvas.GetHeight(), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(canvas.GetPixel(x, y), source.GetPixel(x, y));
  }
}

TEST_F(Canvas, DigitAtTopLeftStaysInsideItsOutlinedBox) {
  CPicture source = Grey(720, 576);
  CDibCanvas canvas(source, m_Painter);
  // The size is in tenths of a point, followed by x and y: 320 is 32 points, and 32 * 96 / 72
  // gives about 43 pixels.
  canvas.DrawOutlinedText("Arial", 320, 32, 32, TEXT_ALIGN_TOP_LEFT, TEXT_WHITE, TEXT_BLACK, "1");
  Changed changed = Compare(source, canvas);
  ASSERT_GT(changed.count, 0);
  EXPECT_GT(changed.white, 20);
  EXPECT_GT(changed.black, 20);  // the outline
  // A 32-point digit at 96 dpi: about 43 pixels of em, inside the box from the point, grown by one.
  EXPECT_GE(changed.left, 31);
  EXPECT_GE(changed.top, 31);
  EXPECT_LE(changed.right, 32 + 43);
  EXPECT_LE(changed.bottom, 32 + 50);
}

TEST_F(Canvas, AlignmentsPlaceTheTextAroundThePoint) {
  CPicture source = Grey(720, 576);
  CDibCanvas right(source, m_Painter);
  right.DrawOutlinedText("Arial", 240, 688, 32, TEXT_ALIGN_TOP_RIGHT, TEXT_WHITE, TEXT_BLACK, "0:00:04.00");
  Changed r = Compare(source, right);
  // The text ends at x 688 and its outline may add one pixel; the lower limit leaves room for the
  // blank edge of the last digit.
  EXPECT_LE(r.right, 689);
  EXPECT_GT(r.right, 680);
  EXPECT_GE(r.top, 31);

  CDibCanvas centred(source, m_Painter);
  centred.DrawOutlinedText("Arial", 240, 360, 480, TEXT_ALIGN_BASELINE_CENTRE, TEXT_WHITE, TEXT_BLACK, "Holiday");
  Changed c = Compare(source, centred);
  // The middle of the changed box may be at most 3 pixels from x 360.
  EXPECT_LT(std::abs((c.left + c.right) / 2 - 360), 4);
  EXPECT_LT(c.top, 470);      // letters rise above the base line
  EXPECT_LE(c.bottom, 481 + 8);  // only descenders below it ("y")
}

TEST_F(Canvas, TransparencyKeptWhereUntouchedAndOpaqueWhereDrawn) {
  CPicture source = Grey(200, 100, 0x7F404040);
  CDibCanvas canvas(source, m_Painter);
  canvas.DrawOutlinedText("Arial", 240, 10, 10, TEXT_ALIGN_TOP_LEFT, TEXT_WHITE, TEXT_BLACK, "Ab");
  EXPECT_EQ(canvas.GetPixel(150, 90), 0x7F404040u);
  int opaqueWhite = 0;
  // Matches the whole value, top byte zero included, which the masked white tally in Compare would
  // not prove.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) opaqueWhite += canvas.GetPixel(x, y) == 0x00FFFFFFu;
  }
  EXPECT_GT(opaqueWhite, 10);
}

// A character the face lacks comes from a font that has it (the snowman: DejaVu Sans, not Liberation
// Sans), not as the face's "missing" box; bytes that are no UTF-8 draw as U+FFFD, not as nothing.
TEST_F(Canvas, MissingCharactersFallBackAndBadBytesDrawAsReplacement) {
  CPicture source = Grey(200, 100);
  auto drawn = [this, &source](const std::string& text) {
    auto canvas = std::make_unique<CDibCanvas>(source, m_Painter);
    canvas->DrawOutlinedText("Arial", 320, 10, 10, TEXT_ALIGN_TOP_LEFT, TEXT_WHITE, TEXT_BLACK, text);
    return canvas;
  };
  // Reads as many pixels from the second picture as the first one has, so both must be equal in
  // size.
  auto same = [](const CPicture& a, const CPicture& b) {
    return std::equal(a.GetBits(), a.GetBits() + a.GetWidth() * a.GetHeight(), b.GetBits());
  };
  auto snowman = drawn("\u2603");
  // Serves as the picture of the missing-character box, which the snowman must differ from.
  auto unassigned = drawn("\uE000");  // private use: no font has it
  EXPECT_GT(Compare(source, *snowman).count, 0);
  EXPECT_FALSE(same(*snowman, *unassigned)) << "the snowman drawn as the missing-character box";
  auto replacement = drawn("\uFFFD");
  EXPECT_GT(Compare(source, *replacement).count, 0);
  EXPECT_TRUE(same(*drawn("\xFF"), *replacement));
}

// Which bytes are characters: the text is laid out as the code points it should decode to, one
// U+FFFD for each byte that starts no well-formed sequence.
TEST(FontSet, LaysOutBytesThatAreNoUtf8AsOneReplacementEach) {
  const std::string R = "\uFFFD";
  // For example, E2 41 83: E2 needs a continuation byte but meets 41, so it is replaced alone, 41
  // stays "A", and 83 is then a stray byte with its own replacement.
  const struct {
    std::string bytes, decoded;
    const char* why;
  } cases[] = {
      {"A\xC3\xA9", "A\u00E9", "two bytes"},
      {"\xE2\x98\x83\xF0\x9F\x98\x80", "\u2603\U0001F600", "three and four bytes"},
      {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", "\uD7FF\uE000\U0010FFFF",
       "the last before and the first after the surrogates, the last value"},
      {"\x80" "A", R + "A", "a stray continuation byte"},
      {"\xC0\xAF\xC1\xBF", R + R + R + R, "C0 and C1 only begin overlong forms"},
      {"\xE0\x9F\xBF", R + R + R, "an overlong three-byte form"},
      {"\xF0\x8F\xBF\xBF", R + R + R + R, "an overlong four-byte form"},
      {"\xED\xA0\x80", R + R + R, "a surrogate"},
      {"\xF4\x90\x80\x80\xF5\x80", R + R + R + R + R + R, "above U+10FFFF"},
      {"\xFE\xFF", R + R, "bytes never used"},
      {"A\xE2\x98", "A" + R + R, "a sequence cut off by the end"},
      {"\xE2\x41\x83", R + "A" + R, "a sequence broken by a character"},
  };
  CFontSet fonts("Arial", 20);
  ASSERT_FALSE(fonts.IsEmpty());
  // Pairs each glyph index with its face, because an index has meaning only within one face and
  // fallback may mix several.
  auto glyphs = [&fonts](const std::string& text) {
    std::vector<std::pair<void*, std::uint32_t>> shown;
    for (const PlacedGlyph& glyph : fonts.Layout(text).glyphs) shown.emplace_back(glyph.face, glyph.index);
    return shown;
  };
  // In the well-formed rows both sides hold identical bytes, so they would match even if every
  // byte were replaced; the two inequalities below exclude that.
  for (const auto& entry : cases) EXPECT_EQ(glyphs(entry.bytes), glyphs(entry.decoded)) << entry.why;
  // The well-formed ones are not replaced.
  EXPECT_NE(glyphs("\xC3\xA9"), glyphs(R + R));
  EXPECT_NE(glyphs("\xED\x9F\xBF"), glyphs(R + R + R));
}

TEST_F(Canvas, InstalledLayerDrawsThroughTheCoreAndFormatsDates) {
  CDisplayLayer display;
  CPicture picture = Grey(100, 60, 0);
  display.Painter().DrawOutlinedText(picture, "Arial", 240, 5, 5, TEXT_ALIGN_TOP_LEFT, TEXT_WHITE, TEXT_BLACK, "8");
  // The picture was drawn on in place, so a fresh one stands in for the source. It is all zero,
  // where a black outline may not differ, hence the white tally.
  EXPECT_GT(Compare(Grey(100, 60, 0), picture).white, 5);
  EXPECT_FALSE(FormatClipDate(display.Dates(), 2004, 7, 9).empty());
  EXPECT_EQ(FormatClipDate(display.Dates(), 0, 0, 0), "");
  EXPECT_EQ(CQtDateFormatter().FormatShortDate(2004, 13, 40), "");
}
}  // namespace
