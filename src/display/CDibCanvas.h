// A picture that text can be drawn on: a copy of a source picture, in CPicture's own layout and
// memory, written by the display layer's text painter.
#pragma once
#include <cstdint>
#include <string>

#include "clock/CPicture.h"
#include "ops/ITextPainter.h"

class CDibCanvas : public CPicture {
public:
  // A canvas of source's size holding an exact copy of its pixels, written by painter (not owned; it
  // outlives the canvas).
  CDibCanvas(const CPicture& source, ITextPainter& painter);
  // Draws text in face at size (tenths of a point, at 96 dots per inch) with its point (x, y) placed by
  // alignment (TEXT_ALIGN_*), in textColour over a one-pixel outline in outlineColour (red in the low
  // byte). Pixels the text touches become opaque; the others keep their transparency.
  void DrawOutlinedText(const std::string& face, int size, int x, int y, int alignment, std::uint32_t textColour,
                        std::uint32_t outlineColour, const std::string& text);

private:
  ITextPainter& m_Painter;
};
