// The core's text painter, without any window system: fonts through fontconfig, shaping by HarfBuzz,
// glyph coverage from FreeType, blended into the picture's own pixels. The window and vintrel-cli both
// draw their title frames with it, so the frames of one clip are the same from either.
#pragma once
#include <map>
#include <memory>
#include <utility>

#include "display/CFontSet.h"
#include "ops/ITextPainter.h"

class CFontTextPainter : public ITextPainter {
public:
  void DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y, int alignment,
                        std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) override;

private:
  // Opened once per face and size: a title frame draws four texts in two sizes.
  CFontSet& Fonts(const std::string& face, int pixelSize);
  std::map<std::pair<std::string, int>, std::unique_ptr<CFontSet>> m_Fonts;
};
