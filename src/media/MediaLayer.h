// The FFmpeg media layer's services for the core: the frame codec, the importer of other video files
// and the readers of DV AVI files behind CDvSource. A front end makes one at start-up, for the whole
// run, and hands its parts to the core's services (Provide).
#pragma once
#include "media/CFfmpegFrameCodec.h"
#include "media/CVideoImporter.h"
#include "video/IAviReader.h"

class CServices;

class CMediaLayer {
public:
  // Quiets FFmpeg's own log: damaged clip files are normal input, their details not for the user.
  // files: where conversions write (not owned; it outlives the layer).
  explicit CMediaLayer(IFiles& files);
  CMediaLayer(const CMediaLayer&) = delete;
  CMediaLayer& operator=(const CMediaLayer&) = delete;

  // One codec for the whole run: it remembers whether the libraries are usable.
  IFrameCodec& Codec() { return m_Codec; }
  IVideoImporter& Importer() { return m_Importer; }
  static AviReaderFactory AviReaders();
  // Points services' codec, importer and AVI readers at this layer's; the layer outlives them.
  void Provide(CServices& services);

private:
  CFfmpegFrameCodec m_Codec;
  CVideoImporter m_Importer;
};
