// Decodes the first picture of stream 0 of a demuxer, keeping its decoder open for the next input of
// the same kind (one-frame AVI files all carry the same stream).
#pragma once
#include "media/FfmpegHandles.h"

class CStreamZeroDecoder {
public:
  // The picture, valid until the next call; nullptr when stream 0 is not of codec expected or yields
  // no picture.
  const AVFrame* DecodeFirst(AVFormatContext* input, AVCodecID expected);

private:
  bool Prepare(const AVCodecParameters* parameters);

  CodecHandle m_Decoder;
  FrameHandle m_Picture{av_frame_alloc()};
  PacketHandle m_Packet{av_packet_alloc()};
};

// A scaler kept between calls for as long as the source and target formats stay the same.
class CPictureScaler {
public:
  // 720 x 576 source into data/lineSize of format (720 x 576); false when the source has another size.
  bool Scale(const AVFrame* source, AVPixelFormat format, std::uint8_t* const data[4], const int lineSize[4]);

private:
  ScalerHandle m_Scaler;
};
