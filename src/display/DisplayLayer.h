// The display layer's services for the core: the text painter (Qt's fonts) and the short-date
// formatter (the user's locale). A front end makes one after its QGuiApplication and hands its parts
// to the core's services.
#pragma once
#include "display/CQtTextPainter.h"

class CDisplayLayer {
public:
  ITextPainter& Painter() { return m_Painter; }
  IDateFormatter& Dates() { return m_Dates; }

private:
  CQtTextPainter m_Painter;
  CQtDateFormatter m_Dates;
};
