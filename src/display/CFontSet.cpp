/*
 * Turns UTF-8 text into placed glyphs: the text becomes code points, is split into runs that share
 * one font, and HarfBuzz shapes each run. Fonts come from fontconfig's sorted list and belong to
 * CFaces, so the face pointers in a layout are valid only while the font set lives. One pen in
 * 26.6 pixels runs through the whole text, so rounding an origin never shifts the glyphs after it.
 */
#include "display/CFontSet.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>

#include "app/Utf8.h"

namespace {
constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The code points of UTF-8 text; a byte that starts no valid sequence is one U+FFFD.
std::vector<std::uint32_t> DecodeUtf8(const std::string& text) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      points.push_back(REPLACEMENT_CHARACTER);
      ++i;
      continue;
    }
    // The lead keeps 7 - length bits of the value, each continuation byte 6.
    auto lead = static_cast<unsigned char>(text[i]);
    // For the bytes C3 A9 the mask is 0x7F >> 2 = 0x1F, which leaves 3; the loop then makes (3 <<
    // 6) | 0x29 = 0xE9.
    std::uint32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}
}  // namespace

// fontconfig's fonts for the family in its order of preference, each opened with FreeType on first use.
class CFontSet::CFaces {
public:
  CFaces(const std::string& family, int pixelSize) : m_PixelSize(pixelSize) {
    // Returning early, here or below, leaves m_Faces empty, so Primary gives null and IsEmpty is
    // true.
    if (pixelSize <= 0 || FT_Init_FreeType(&m_Library) != 0) return;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    // Both substitutions must precede the sort: they bring in the configured aliases and the
    // defaults that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The FcTrue asks for trimming: fonts that add no characters to those before them are left
    // out.
    m_Set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!m_Set) return;
    // Both vectors run parallel to m_Set->fonts, so one index serves all three.
    m_Faces.assign(static_cast<std::size_t>(m_Set->nfont), nullptr);
    m_Failed.assign(m_Faces.size(), false);
  }
  ~CFaces() {
    // Faces go before the library, since FT_Done_FreeType would free them and leave these handles
    // dangling.
    for (FT_Face face : m_Faces) {
      if (face) FT_Done_Face(face);
    }
    if (m_Set) FcFontSetDestroy(m_Set);
    if (m_Library) FT_Done_FreeType(m_Library);
  }
  CFaces(const CFaces&) = delete;
  CFaces& operator=(const CFaces&) = delete;

  // The first font that has the character, else the family's own (which draws its "missing" glyph).
  FT_Face FaceFor(std::uint32_t point) {
    for (std::size_t i = 0; i < m_Faces.size(); ++i) {
      FcCharSet* characters = nullptr;
      if (FcPatternGetCharSet(m_Set->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch) continue;
      // Coverage is tested from the pattern first, so a font file is opened only when it is
      // needed; one that cannot be opened is passed over.
      if (FcCharSetHasChar(characters, point) && Face(i)) return Face(i);
    }
    return Primary();
  }
  FT_Face Primary() {
    for (std::size_t i = 0; i < m_Faces.size(); ++i) {
      if (Face(i)) return Face(i);
    }
    return nullptr;
  }

private:
  FT_Face Face(std::size_t i) {
    if (m_Faces[i] || m_Failed[i]) return m_Faces[i];
    FcChar8* file = nullptr;
    int index = 0;
    FT_Face face = nullptr;
    // A pattern without an index is accepted and keeps 0, the first face in the file; only an
    // index of the wrong type is refused.
    if (FcPatternGetString(m_Set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetInteger(m_Set->fonts[i], FC_INDEX, 0, &index) != FcResultTypeMismatch &&
        FT_New_Face(m_Library, reinterpret_cast<const char*>(file), index, &face) == 0) {
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_PixelSize)) == 0) {
        m_Faces[i] = face;
        return face;
      }
      FT_Done_Face(face);
    }
    // Remembered so that later lookups do not try the same file again.
    m_Failed[i] = true;
    return nullptr;
  }

  int m_PixelSize;
  FT_Library m_Library = nullptr;
  FcFontSet* m_Set = nullptr;
  std::vector<FT_Face> m_Faces;
  std::vector<bool> m_Failed;
};

CFontSet::CFontSet(const std::string& family, int pixelSize) : m_Faces(std::make_unique<CFaces>(family, pixelSize)) {}
CFontSet::~CFontSet() = default;

// Opens the first usable font as a side effect, which Layout then finds ready.
bool CFontSet::IsEmpty() const { return m_Faces->Primary() == nullptr; }

namespace {
// Shapes points[begin, end) in face and appends its glyphs at the pen (26.6 pixels), which it moves on.
void ShapeRun(FT_Face face, const std::vector<std::uint32_t>& points, std::size_t begin, std::size_t end,
              TextLayout& layout, long& pen) {
  // The font takes its own reference to the face, so destroying it below does not close the face
  // that CFaces owns.
  hb_font_t* font = hb_ft_font_create_referenced(face);
  // The same hinting as in RenderGlyph, so that the advances suit the shapes drawn.
  hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
  hb_buffer_t* buffer = hb_buffer_create();
  // The whole text is passed with the run marked inside it, so shaping can see the neighbouring
  // characters across a run's edges.
  hb_buffer_add_utf32(buffer, points.data(), static_cast<int>(points.size()), static_cast<unsigned>(begin),
                      static_cast<int>(end - begin));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // HarfBuzz counts y upwards, hence the minus sign. A pen at 100 puts a glyph without offset at
  // 100 / 64 = 1.56, rounded to 2, while the pen itself stays at 100.
  for (unsigned i = 0; i < count; ++i) {
    // Whole-pixel origins, as a hinted screen font places them.
    PlacedGlyph glyph{face, infos[i].codepoint, static_cast<int>(std::lround((pen + positions[i].x_offset) / 64.0)),
                      static_cast<int>(std::lround(-positions[i].y_offset / 64.0))};
    layout.glyphs.push_back(glyph);
    pen += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
}
}  // namespace

TextLayout CFontSet::Layout(const std::string& text) {
  TextLayout layout;
  FT_Face primary = m_Faces->Primary();
  if (!primary) return layout;
  // Rounds 26.6 units up to whole pixels: 705 gives 768 >> 6 = 12.
  layout.ascent = static_cast<int>((primary->size->metrics.ascender + 63) >> 6);
  std::vector<std::uint32_t> points = DecodeUtf8(text);
  long pen = 0;
  std::size_t begin = 0;
  // A run holds at least one character, so the loop always advances; FaceFor cannot give null here
  // because a primary face exists.
  while (begin < points.size()) {
    FT_Face face = m_Faces->FaceFor(points[begin]);
    std::size_t end = begin + 1;
    while (end < points.size() && m_Faces->FaceFor(points[end]) == face) ++end;
    ShapeRun(face, points, begin, end, layout, pen);
    begin = end;
  }
  layout.width = static_cast<int>(std::lround(pen / 64.0));
  return layout;
}
