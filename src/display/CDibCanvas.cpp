#include "display/CDibCanvas.h"

#include "display/CFontTextPainter.h"

CDibCanvas::CDibCanvas(const CPicture& source) : CPicture(source, 0, 0, source.GetWidth(), source.GetHeight()) {}

void CDibCanvas::DrawOutlinedText(const std::string& face, int size, int x, int y, int alignment,
                                  std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) {
  static CFontTextPainter painter;
  painter.DrawOutlinedText(*this, face, size, x, y, alignment, textColour, outlineColour, text);
}
