#include "video/DvFrame.h"

namespace {
constexpr std::size_t AUDIO_BLOCK_3_OFFSET = 4320;  // block 54 of DIF sequence 0
constexpr std::size_t SOURCE_PACK_OFFSET = 4323;    // first pack header of that block
}

bool IsDvFrame(const std::uint8_t* frame) {
  return (frame[AUDIO_BLOCK_3_OFFSET] & 0xF0) == 0x70 && frame[SOURCE_PACK_OFFSET] == 0x50;
}
