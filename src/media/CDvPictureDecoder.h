// One DV frame as 720 x 576 pixels: decoded by dvvideo and converted bicubically to 24-bit BGR, the
// decoder, packet and scaler kept for the next call.
#pragma once
#include <cstdint>
#include <span>

#include "media/CStreamZeroDecoder.h"

class CDvPictureDecoder {
public:
  // pixels (720 x 576, row 0 on top) are written only once the frame has decoded; the conversion uses
  // them as its work space.
  bool Decode(std::span<const std::uint8_t> frame, std::uint32_t* pixels);

private:
  bool Prepare(std::size_t frameSize);
  const AVFrame* DecodePicture(std::span<const std::uint8_t> frame);

  CodecHandle m_Decoder;
  PacketHandle m_Packet{av_packet_alloc()};
  FrameHandle m_Picture{av_frame_alloc()};
  CPictureScaler m_Scaler;
};
