// One audio stream of a source file as the sound of DV frames: its packets decoded and resampled
// (any rate, layout and sample format; surround downmixed) to 48 kHz stereo 16-bit, queued until the
// frames take them, 1920 samples a frame.
#pragma once
#include <cstdint>
#include <vector>

#include "media/ConversionHandles.h"
#include "media/FfmpegHandles.h"

constexpr int DV_AUDIO_RATE = 48000;
constexpr int DV_AUDIO_BYTES_PER_SAMPLE = 4;  // two channels of 16 bits

class CAudioTrack {
public:
  CAudioTrack() = default;
  ~CAudioTrack();
  CAudioTrack(const CAudioTrack&) = delete;
  CAudioTrack& operator=(const CAudioTrack&) = delete;

  // followTimestamps: the sound keeps to the stream's timestamps measured from origin (in the stream's
  // time base): it starts with silence or is trimmed to begin at origin, and gaps or overlaps beyond
  // 20 ms are filled or cut. Otherwise the samples follow each other as decoded from origin on.
  // False when the stream cannot be decoded.
  bool Open(const AVStream* stream, bool followTimestamps, std::int64_t origin);
  // A packet of the stream; a packet that does not decode is skipped. False only on a failure of
  // the resampler or of memory.
  bool Feed(const AVPacket* packet);
  // Decodes and resamples what is still held back; the stream has ended.
  bool Finish();
  int GetQueued() const;
  // Moves count samples into out (count * 4 bytes), silence where the queue runs short.
  void Take(std::uint8_t* out, int count);
  // Drops up to count samples from the front of the queue; returns how many went.
  int Drop(int count);

private:
  bool Receive();
  bool Resample(const AVFrame* frame);
  bool Configure(const AVFrame* frame);
  bool Convert(const std::uint8_t** input, int count);

  CodecHandle m_Decoder;
  FrameHandle m_Frame;
  ResamplerHandle m_Resampler;
  AudioFifoHandle m_Queue;
  std::vector<std::uint8_t> m_Converted;
  AVRational m_TimeBase = {1, 1};
  std::int64_t m_Origin = 0;
  bool m_FollowTimestamps = false;
  // The input the resampler was made for.
  int m_InputRate = 0;
  int m_InputFormat = -1;
  AVChannelLayout m_InputLayout = {};
  std::int64_t m_Produced = 0;  // samples queued since the start
};
