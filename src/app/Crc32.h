// CRC-32 (the zlib/PNG polynomial, reflected, 0xEDB88320) over byte ranges: the checksum of the move
// journal and the fingerprint of what was written to the card for the read-back check.
#pragma once
#include <cstddef>
#include <cstdint>

// Continues a running CRC: pass 0 to start, the previous result to extend it.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc = 0);
