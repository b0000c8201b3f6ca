// The CRC-32 of the move journal and the read-back check: the standard check value, and a running CRC
// over pieces equals the CRC of the whole (every split, so the eight-byte steps meet the tail).
#include <gtest/gtest.h>

#include <string>

#include "app/Crc32.h"

TEST(Crc32, StandardCheckValueAndRunningPieces) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  std::vector<std::uint8_t> bytes(37);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
  std::uint32_t whole = Crc32(bytes.data(), bytes.size());
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    EXPECT_EQ(Crc32(bytes.data() + split, bytes.size() - split, Crc32(bytes.data(), split)), whole) << split;
  }
}
