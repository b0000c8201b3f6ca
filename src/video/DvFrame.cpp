#include "video/DvFrame.h"

namespace {
constexpr std::size_t AUDIO_BLOCK_3_OFFSET = 4320;  // block 54 of DIF sequence 0
constexpr std::size_t SOURCE_PACK_OFFSET = 4323;    // first pack header of that block
constexpr std::uint8_t HEADER_BLOCK_ID = 0x10;       // section type 0 (header), bit 4 set
constexpr std::size_t DSF_OFFSET = 3;                // first byte after the block identifier
constexpr std::uint8_t DSF_625_LINES = 0x80;
}

bool IsDvFrame(const std::uint8_t* frame) {
  return (frame[AUDIO_BLOCK_3_OFFSET] & 0xF0) == 0x70 && frame[SOURCE_PACK_OFFSET] == 0x50;
}

bool Is525LineHeader(const std::uint8_t* block) {
  return (block[0] & 0xF0) == HEADER_BLOCK_ID && (block[DSF_OFFSET] & DSF_625_LINES) == 0;
}
