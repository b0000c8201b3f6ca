#include "media/MediaLayer.h"

#include <memory>

#include "media/CAviReader.h"
#include "media/CFfmpegFrameCodec.h"
#include "media/CVideoImporter.h"
#include "video/IVideoImporter.h"

extern "C" {
#include <libavutil/log.h>
}

void InstallMediaLayer() {
  // One codec for the whole run: it remembers whether the libraries are usable.
  static CFfmpegFrameCodec codec;
  static CVideoImporter importer;
  // Damaged clip files are normal input; their details are not for the user's terminal.
  av_log_set_level(AV_LOG_FATAL);
  SetAviReaderFactory([] { return std::make_unique<CAviReader>(); });
  SetFrameCodec(&codec);
  SetVideoImporter(&importer);
}
