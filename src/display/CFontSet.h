// The fonts that draw one family's text: fontconfig's best match for the family (so "Arial" is
// Liberation Sans) and, for characters it lacks, the next fonts fontconfig would fall back to. Text
// is shaped by HarfBuzz, in runs of one font each.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One glyph of a laid-out text, its origin on the base line in whole pixels from the text's start.
struct PlacedGlyph {
  void* face = nullptr;  // the FreeType face (FT_Face) that holds it, owned by the font set
  std::uint32_t index = 0;
  int x = 0;
  int y = 0;  // downwards
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  int width = 0;   // the advance of the whole text, in pixels
  int ascent = 0;  // of the family's own font, in pixels above the base line
};

class CFontSet {
public:
  // The family's fonts at pixelSize (pixels per em); empty when fontconfig or FreeType fail.
  CFontSet(const std::string& family, int pixelSize);
  ~CFontSet();
  CFontSet(const CFontSet&) = delete;
  CFontSet& operator=(const CFontSet&) = delete;

  bool IsEmpty() const;
  // Lays out UTF-8 text (invalid bytes as U+FFFD) left to right, each run in its own direction.
  TextLayout Layout(const std::string& text);

private:
  class CFaces;
  std::unique_ptr<CFaces> m_Faces;
};
