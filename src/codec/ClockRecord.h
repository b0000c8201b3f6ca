// The clock record format: up to 53 chunks of 380 bytes, each two transport-packet halves that carry a
// 368-byte payload of coded macroblocks.
#pragma once
#include <cstdint>

constexpr int CLOCK_RECORD_BYTES = 20480;     // the card's clock record; the codec does not depend on card/
constexpr int CHUNK_SIZE = 380;
constexpr int CHUNK_HALF_SIZE = 190;          // a 188-byte packet and two zero bytes
constexpr int PACKET_HEADER_SIZE = 4;
constexpr int PACKET_PAYLOAD_SIZE = 184;
constexpr int CHUNK_PAYLOAD_SIZE = 368;
constexpr int MAX_CHUNKS = 53;                // 53 x 380 = 20140 fits the record; 54 would not
constexpr int MAX_MACROBLOCK_BYTES = 366;     // a payload less its row and column bytes
constexpr int MAX_MACROBLOCK_BITS = MAX_MACROBLOCK_BYTES * 8;
constexpr std::uint8_t PACKET_SYNC_BYTE = 0x47;
constexpr int MACROBLOCK_SIZE = 16;
constexpr int BLOCKS_PER_MACROBLOCK = 10;     // Y0 Y1 Y2 Y3 Cr Cb T0 T1 T2 T3

// Limits a caller's chunk limit to what a 20480-byte record can hold.
inline int ClampChunkLimit(int limit) { return limit < 0 ? 0 : (limit > MAX_CHUNKS ? MAX_CHUNKS : limit); }

// Writes chunk number index (headers, payload halves, zero bytes) into record.
void WriteChunk(std::uint8_t* record, int index, const std::uint8_t* payload);

// Copies chunk number index's payload out of record; false when either half lacks its sync byte.
bool ReadChunkPayload(const std::uint8_t* record, int index, std::uint8_t* payload);
