// The conversion of one video file into PAL DV frames with the sound inside, handed to a sink frame by
// frame: demux, decode, the picture's filter graph, the sound's resampler, the DV encoder, the dv muxer.
// Memory stays the same however long the clip: frames pass through and are not kept. The source is
// read and decoded on a thread of its own while the pictures before are filtered and encoded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "media/CAudioTrack.h"
#include "media/CDvMuxer.h"
#include "media/CDvSoundPairing.h"
#include "media/CSourceReader.h"
#include "media/CVideoFilter.h"
#include "media/FfmpegHandles.h"
#include "video/IVideoImporter.h"

class CVideoImport {
public:
  CVideoImport(const VideoImportOptions& options, const ImportProgress& progress);
  CVideoImport(const CVideoImport&) = delete;
  CVideoImport& operator=(const CVideoImport&) = delete;

  // Converts stream video of the opened input (OpenMediaInput, FindVideoStream), which it takes over.
  // MEDIA_DONE, MEDIA_FILE_FAILED (the sink failed), MEDIA_GRAPH_FAILED (nothing to convert, or FFmpeg
  // failed), IMPORT_ABORTED or IMPORT_NO_SUCH_AUDIO.
  int Run(InputHandle input, int video, const CDvMuxer::Sink& sink);

private:
  int OpenSource(int video);
  bool OpenEncoder();
  bool StartMuxer(const CDvMuxer::Sink& sink);
  int Convert();
  int ConvertItems();
  bool FilterFrame(AVFrame* frame);
  bool OpenFilter(const AVFrame* first);
  bool DrainFilter();
  bool Encode(AVFrame* frame);
  bool Finish();
  bool ReportProgress();

  VideoImportOptions m_Options;
  const ImportProgress& m_Progress;
  InputHandle m_Input;
  AVStream* m_Video = nullptr;        // until the reading starts
  AVStream* m_AudioStream = nullptr;
  AVRational m_TimeBase = {1, 1};     // of the video stream
  AVRational m_FrameRate = {0, 1};
  AVFieldOrder m_FieldOrder = AV_FIELD_UNKNOWN;
  CodecHandle m_Decoder;
  CodecHandle m_Encoder;
  CVideoFilter m_Filter;
  std::unique_ptr<CAudioTrack> m_Audio;  // empty: silence
  std::unique_ptr<CDvMuxer> m_Muxer;
  std::unique_ptr<CDvSoundPairing> m_Pairing;
  FrameHandle m_Filtered;
  SourcePicture m_Picture;
  PictureGeometry m_Geometry;
  std::int64_t m_Origin = 0;  // the clip's start, in the video stream's time base
  std::int64_t m_NextPts = 0;  // of the next decoded frame, relative to the origin
  std::int64_t m_FrameDuration = 1;
  std::int64_t m_Size = 0;      // of the source file, for the progress
  std::int64_t m_Position = 0;  // how far it has been read
  bool m_Aborted = false;
  CSourceReader m_Reader;  // last: its thread ends before the input and decoder it reads go
};
