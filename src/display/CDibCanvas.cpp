/*
 * Makes a full-size copy of a picture and forwards text calls to a borrowed painter, passing
 * itself as the picture to draw on.
 */
#include "display/CDibCanvas.h"


CDibCanvas::CDibCanvas(const CPicture& source, ITextPainter& painter)
    : CPicture(source, 0, 0, source.GetWidth(), source.GetHeight()), m_Painter(painter) {}

void CDibCanvas::DrawOutlinedText(const std::string& face, int size, int x, int y, int alignment,
                                  std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) {
  m_Painter.DrawOutlinedText(*this, face, size, x, y, alignment, textColour, outlineColour, text);
}
