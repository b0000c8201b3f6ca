#include "media/MediaLayer.h"

#include <memory>

#include "media/CAviReader.h"

extern "C" {
#include <libavutil/log.h>
}

CMediaLayer::CMediaLayer(IFiles& files) : m_Codec(files), m_Importer(files) { av_log_set_level(AV_LOG_FATAL); }

AviReaderFactory CMediaLayer::AviReaders() {
  return [] { return std::make_unique<CAviReader>(); };
}
