/*
 * Lends the layer's own painter and date formatter to the services by pointer.
 */
#include "display/DisplayLayer.h"

#include "ops/CServices.h"

void CDisplayLayer::Provide(CServices& services) {
  services.painter = &m_Painter;
  services.dates = &m_Dates;
}
