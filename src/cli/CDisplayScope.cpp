/*
 * Brackets a command between InstallDisplayLayer and clearing the painter and formatter.
 */
#include "cli/CDisplayScope.h"

#include "display/DisplayLayer.h"
#include "ops/ITextPainter.h"

CDisplayScope::CDisplayScope() { InstallDisplayLayer(); }

CDisplayScope::~CDisplayScope() {
  SetTextPainter(nullptr);
  SetDateFormatter(nullptr);
}
