/*
 * Lays coded payload bytes into the record's fixed chunk layout and takes them out again. Writer
 * and reader compute the same offsets: chunk 1 starts at byte 380 and its second half at byte 570.
 * The caller keeps the index within 0 to 52 for a record of 20480 bytes.
 */
#include "codec/ClockRecord.h"

#include <cstring>

namespace {
// Transport-packet header: PID 1, payload only, continuity counter 0; the first half sets
// payload-unit-start (0x40 in byte 1).
void WritePacketHeader(std::uint8_t* header, bool unitStart) {
  header[0] = PACKET_SYNC_BYTE;
  header[1] = unitStart ? 0x40 : 0x00;
  header[2] = 0x01;
  header[3] = 0x10;
}
}  // namespace

void WriteChunk(std::uint8_t* record, int index, const std::uint8_t* payload) {
  std::uint8_t* chunk = record + static_cast<std::size_t>(index) * CHUNK_SIZE;
  for (int half = 0; half < 2; ++half) {
    std::uint8_t* packet = chunk + half * CHUNK_HALF_SIZE;
    WritePacketHeader(packet, half == 0);
    std::memcpy(packet + PACKET_HEADER_SIZE, payload + half * PACKET_PAYLOAD_SIZE, PACKET_PAYLOAD_SIZE);
    packet[PACKET_HEADER_SIZE + PACKET_PAYLOAD_SIZE] = 0x00;
    packet[PACKET_HEADER_SIZE + PACKET_PAYLOAD_SIZE + 1] = 0x00;
  }
}

bool ReadChunkPayload(const std::uint8_t* record, int index, std::uint8_t* payload) {
  const std::uint8_t* chunk = record + static_cast<std::size_t>(index) * CHUNK_SIZE;
  // Both sync bytes are tested before the first copy, so payload is left unwritten when the result
  // is false.
  if (chunk[0] != PACKET_SYNC_BYTE || chunk[CHUNK_HALF_SIZE] != PACKET_SYNC_BYTE) return false;
  for (int half = 0; half < 2; ++half) {
    std::memcpy(payload + half * PACKET_PAYLOAD_SIZE, chunk + half * CHUNK_HALF_SIZE + PACKET_HEADER_SIZE,
                PACKET_PAYLOAD_SIZE);
  }
  return true;
}
