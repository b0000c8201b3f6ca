/*
 * Draws outlined text into a picture's pixels. The font set for the face and pixel size lays the
 * text out, the alignment turns the given point into a base-line origin, and every glyph is
 * rendered to a coverage map once. Those maps are then blended at the eight neighbouring offsets
 * in the outline colour and finally at the origin in the text colour. Font sets stay cached in the
 * painter, which keeps the faces used by a layout open.
 */
#include "display/CFontTextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "clock/CPicture.h"

namespace {
constexpr int SCREEN_DOTS_PER_INCH = 96;
// Size 125 becomes (125 x 96 + 360) / 720 = 17 pixels, the 360 rounding to nearest.
constexpr int TENTHS_PER_INCH = 720;  // tenths of a point
constexpr int ALIGN_RIGHT = 2;
constexpr int ALIGN_CENTRE = 6;
constexpr int ALIGN_BASELINE = 24;

// A glyph's coverage (0 to 255), placed relative to the text's base-line origin.
struct Coverage {
  // top counts downwards, so it is negative for a glyph that rises above the base line.
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// Rendered once per glyph, then blended nine times (eight outline offsets and the text itself).
Coverage RenderGlyph(const PlacedGlyph& placed) {
  Coverage coverage;
  auto face = static_cast<FT_Face>(placed.face);
  if (FT_Load_Glyph(face, placed.index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_COLOR) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) != 0) {
    // Still empty at this point, so a glyph that fails to load or render draws nothing.
    return coverage;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  coverage.left = placed.x + face->glyph->bitmap_left;
  coverage.top = placed.y - face->glyph->bitmap_top;
  coverage.width = static_cast<int>(bitmap.width);
  coverage.height = static_cast<int>(bitmap.rows);
  coverage.alpha.assign(static_cast<std::size_t>(coverage.width) * static_cast<std::size_t>(coverage.height), 0);
  for (int row = 0; row < coverage.height; ++row) {
    // Rows are stepped by pitch, not width, because FreeType may pad them or store them bottom-up
    // with a negative pitch.
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::uint8_t* to = coverage.alpha.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(coverage.width);
    for (int column = 0; column < coverage.width; ++column) {
      switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_GRAY: to[column] = line[column]; break;
        // The leftmost pixel is the highest bit: column 10 reads byte 1 with mask 0x20.
        case FT_PIXEL_MODE_MONO: to[column] = (line[column / 8] & (0x80 >> (column % 8))) ? 255 : 0; break;
        case FT_PIXEL_MODE_BGRA: to[column] = line[column * 4 + 3]; break;  // colour glyphs: their shape only
        default: break;
      }
    }
  }
  return coverage;
}

// Blends colour (red lowest) into the picture through the coverage at (x, y); every pixel it touches
// becomes opaque.
void Blend(CPicture& picture, const Coverage& coverage, int x, int y, std::uint32_t colour) {
  // The picture keeps blue in the low byte while colour keeps red there, so the order is reversed
  // to match the shift by 8 * c below.
  const std::uint32_t channel[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};  // blue, green, red
  for (int row = 0; row < coverage.height; ++row) {
    int py = y + coverage.top + row;
    if (py < 0 || py >= picture.GetHeight()) continue;
    std::uint32_t* line = picture.GetRow(py);
    for (int column = 0; column < coverage.width; ++column) {
      int px = x + coverage.left + column;
      std::uint32_t a = coverage.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(coverage.width) +
                                       static_cast<std::size_t>(column)];
      if (a == 0 || px < 0 || px >= picture.GetWidth()) continue;
      std::uint32_t pixel = line[px];
      std::uint32_t blended = 0;
      for (int c = 0; c < 3; ++c) {
        std::uint32_t old = (pixel >> (8 * c)) & 0xFF;
        // The weights add up to 255, so the result stays within a byte; 127 rounds to nearest.
        // Colour 200 over 100 at coverage 128 gives 38427 / 255 = 150.
        blended |= ((channel[c] * a + old * (255 - a) + 127) / 255) << (8 * c);
      }
      line[px] = blended;  // transparency 0: opaque
    }
  }
}

// The base-line origin of the text for a point placed by the alignment flags.
void PlaceOrigin(const TextLayout& layout, int alignment, int& x, int& y) {
  // Centre must be tested first: its value 6 contains the bit of ALIGN_RIGHT.
  if ((alignment & ALIGN_CENTRE) == ALIGN_CENTRE) {
    x -= layout.width / 2;
  } else if (alignment & ALIGN_RIGHT) {
    x -= layout.width;
  }
  // Without the base-line flags y is the top of the text, so the ascent moves it down to the base
  // line.
  if ((alignment & ALIGN_BASELINE) != ALIGN_BASELINE) y += layout.ascent;
}
}  // namespace

CFontSet& CFontTextPainter::Fonts(const std::string& face, int pixelSize) {
  // A new key starts with a null pointer, filled on the next line. Map entries do not move, and
  // the set is held by pointer, so returned references survive later insertions.
  std::unique_ptr<CFontSet>& fonts = m_Fonts[{face, pixelSize}];
  if (!fonts) fonts = std::make_unique<CFontSet>(face, pixelSize);
  return *fonts;
}

void CFontTextPainter::DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y,
                                        int alignment, std::uint32_t textColour, std::uint32_t outlineColour,
                                        const std::string& text) {
  if (picture.IsEmpty() || text.empty() || size <= 0) return;
  // Rounded like the point-size conversion of a screen drawing context.
  CFontSet& fonts = Fonts(face, (size * SCREEN_DOTS_PER_INCH + TENTHS_PER_INCH / 2) / TENTHS_PER_INCH);
  if (fonts.IsEmpty()) return;
  TextLayout layout = fonts.Layout(text);
  PlaceOrigin(layout, alignment, x, y);
  std::vector<Coverage> glyphs;
  glyphs.reserve(layout.glyphs.size());
  for (const PlacedGlyph& glyph : layout.glyphs) glyphs.push_back(RenderGlyph(glyph));
  // The outline of all glyphs is finished before any text is drawn; otherwise one glyph's outline
  // could cover its neighbour's body.
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      if (i == 0 && j == 0) continue;
      for (const Coverage& glyph : glyphs) Blend(picture, glyph, x + i, y + j, outlineColour);
    }
  }
  for (const Coverage& glyph : glyphs) Blend(picture, glyph, x, y, textColour);
}
