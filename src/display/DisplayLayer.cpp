#include "display/DisplayLayer.h"

#include "display/CFontTextPainter.h"
#include "display/CQtDateFormatter.h"

void InstallDisplayLayer() {
  static CFontTextPainter painter;
  static CQtDateFormatter formatter;
  SetTextPainter(&painter);
  SetDateFormatter(&formatter);
}
