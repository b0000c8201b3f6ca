/*
 * Lends the core pointers to the layer's own codec and importer, plus a factory that makes a new
 * CAviReader on each call.
 */
#include "media/MediaLayer.h"

#include <memory>

#include "media/CAviReader.h"
#include "ops/CServices.h"

extern "C" {
#include <libavutil/log.h>
}

CMediaLayer::CMediaLayer(IFiles& files) : m_Codec(files), m_Importer(files) { av_log_set_level(AV_LOG_FATAL); }

AviReaderFactory CMediaLayer::AviReaders() {
  return [] { return std::make_unique<CAviReader>(); };
}

void CMediaLayer::Provide(CServices& services) {
  services.codec = &m_Codec;
  services.importer = &m_Importer;
  services.aviReaders = AviReaders();
}
