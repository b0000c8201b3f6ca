// The DV frame as the system uses it (625/50 SD DV, 144000 bytes) and its one content test.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t FRAME_SIZE = 144000;
constexpr int FRAMES_PER_SECOND = 25;

// True when the AAUX source pack sits where an even DIF sequence carries it: byte 4320 & 0xF0 is 0x70
// (audio block, bit 4 set) and byte 4323 is 0x50. Nothing else of the frame is examined.
bool IsDvFrame(const std::uint8_t* frame);

constexpr std::size_t DIF_BLOCK_SIZE = 80;
// True when the frame's first DIF block is a header block whose 50/60 flag says 525 lines, 60 fields:
// video the player cannot show. block: the first DIF_BLOCK_SIZE bytes of a frame. A block that is no
// DIF header at all says nothing either way.
bool Is525LineHeader(const std::uint8_t* block);
