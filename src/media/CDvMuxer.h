// FFmpeg's "dv" muxer over a byte sink: takes DV video packets and, optionally, one PCM s16le track
// and hands the muxed frames (audio inside, with the AAUX packs written) to the sink as they come.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "media/FfmpegHandles.h"

class CDvMuxer {
public:
  // Returns false when the bytes could not be kept; muxing then stops with a failure.
  using Sink = std::function<bool(const std::uint8_t* bytes, std::size_t length)>;

  explicit CDvMuxer(Sink sink);
  ~CDvMuxer();
  CDvMuxer(const CDvMuxer&) = delete;
  CDvMuxer& operator=(const CDvMuxer&) = delete;

  // video: the DV stream (size, pixel format) at videoTimeBase; audio may be nullptr. False when the
  // muxer refuses the streams; the object is then unusable.
  bool Begin(const AVCodecParameters* video, AVRational videoTimeBase, const AVCodecParameters* audio,
             AVRational audioTimeBase);
  // packet timestamps are in the time base given to Begin for that stream.
  bool WriteVideo(AVPacket* packet) { return Write(packet, 0); }
  bool WriteAudio(AVPacket* packet) { return Write(packet, 1); }
  // Flushes what the muxer still holds; false when muxing or the sink failed anywhere.
  bool End();
  bool SinkFailed() const { return m_SinkFailed; }

private:
  static int Deliver(void* opaque, std::uint8_t* bytes, int length);
  bool AddStream(const AVCodecParameters* parameters, AVRational timeBase);
  bool Write(AVPacket* packet, int streamIndex);

  Sink m_Sink;
  AVFormatContext* m_Context = nullptr;
  AVIOContext* m_Output = nullptr;
  AVRational m_InputTimeBase[2] = {{1, 25}, {1, 48000}};
  int m_StreamCount = 0;
  bool m_Started = false;
  bool m_SinkFailed = false;
  bool m_Failed = false;
};
