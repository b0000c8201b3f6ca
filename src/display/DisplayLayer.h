// The display layer's services for the core: the text painter (fontconfig's fonts, drawn with
// FreeType) and the short-date formatter (the user's locale). A front end makes one at start-up, for
// the whole run, and hands its parts to the core's services (Provide); neither needs a window system.
#pragma once
#include "display/CFontTextPainter.h"
#include "display/CQtDateFormatter.h"

class CServices;

class CDisplayLayer {
public:
  ITextPainter& Painter() { return m_Painter; }
  IDateFormatter& Dates() { return m_Dates; }
  // Points services' text painter and date formatter at this layer's; the layer outlives them.
  void Provide(CServices& services);

private:
  CFontTextPainter m_Painter;
  CQtDateFormatter m_Dates;
};
