// The DV frame of a one-frame AVI file as 720 x 576 pixels, with the demuxed frame decoded by dvvideo
// and converted bicubically to 24-bit BGR. Decoder, scaler and image buffer are kept for the next call.
#pragma once
#include <cstdint>
#include <vector>

#include "media/CMemoryAviInput.h"
#include "media/CStreamZeroDecoder.h"

class CDvPictureDecoder {
public:
  // avi: the one-frame DV AVI file's parts. pixels (720 x 576, row 0 on top) are written only on success.
  bool Decode(const CMemoryAviInput::Parts& avi, std::uint32_t* pixels);

private:
  CStreamZeroDecoder m_Decoder;
  CPictureScaler m_Scaler;
  std::vector<std::uint8_t> m_Image;
};
