// One 625/50 SD DV frame, audio source packs included, from the picture of a one-frame RGB AVI file.
// Every FFmpeg context but the demuxer and the one-frame muxer is kept for the next call.
#pragma once
#include <cstdint>
#include <vector>

#include "media/CMemoryAviInput.h"
#include "media/CStreamZeroDecoder.h"

class CDvPictureEncoder {
public:
  // avi: the one-frame RGB AVI file's parts. frame (144000 bytes) is written only on success.
  bool Encode(const CMemoryAviInput::Parts& avi, std::uint8_t* frame);

private:
  bool PrepareEncoder();
  bool MuxWithSilence(AVPacket* video);

  CStreamZeroDecoder m_Decoder;
  CPictureScaler m_Scaler;
  CodecHandle m_Encoder;
  FrameHandle m_Planar;
  PacketHandle m_Packet{av_packet_alloc()};
  std::vector<std::uint8_t> m_Muxed;
};
