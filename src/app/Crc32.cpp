/*
 * Computes a CRC-32 by table lookup; the tables are built once, at the first call, and after the
 * rounds of eight bytes a plain byte loop takes the zero to seven left over.
 */
#include "app/Crc32.h"

#include <array>

#include "app/ByteOrder.h"

namespace {
// Slicing by eight: eight table lookups per eight bytes keep a cluster's fingerprint far below its
// write time.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

CrcTables MakeTables() {
  CrcTables tables {};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    tables[0][byte] = crc;
  }
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    // Table k holds the effect of a byte with k zero bytes after it, so each table is built from
    // the one before.
    for (std::size_t k = 1; k < 8; ++k) tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFF];
  }
  return tables;
}

const CrcTables& Tables() {
  static const CrcTables tables = MakeTables();
  return tables;
}
}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
  const CrcTables& t = Tables();
  // This undoes the inversion of the previous result, so a range split over two calls gives the
  // same CRC as one call.
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint32_t low = crc ^ ReadLittle32(bytes + i);
    std::uint32_t high = ReadLittle32(bytes + i + 4);
    // The block's first byte has seven bytes after it, hence t[7]; its last has none, hence t[0].
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; i < size; ++i) crc = (crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF];
  return ~crc;
}
