// Fingerprints are stored in description files, so they must not depend on how the bytes arrive, and
// must stay what they are across versions (the pinned values below).
#include "app/CContentHash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<std::uint8_t> Bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // i * 131 alone would repeat after 256 bytes; i / 256 shifts each further block, so byte 0 is 0
  // and byte 256 is 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
  return bytes;
}

std::string HashInPieces(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  CContentHash hash;
  // The last piece is cut to what is left: 1000 bytes in pieces of 63 end with one of 55. A piece
  // of 0 would never advance.
  for (std::size_t i = 0; i < bytes.size(); i += piece) hash.Add(bytes.data() + i, std::min(piece, bytes.size() - i));
  return hash.Text();
}

TEST(ContentHash, TheSameBytesInAnyPiecesGiveTheSameFingerprint) {
  std::vector<std::uint8_t> bytes = Bytes(1000);
  std::string whole = HashInPieces(bytes, bytes.size());
  // 63, 64 and 65 end pieces just before, on and just after a multiple of 64; 999 leaves a single
  // byte for the last Add.
  for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 999u}) EXPECT_EQ(HashInPieces(bytes, piece), whole) << piece;
  EXPECT_TRUE(IsFingerprintText(whole));
}

TEST(ContentHash, AnyChangeChangesIt) {
  std::vector<std::uint8_t> bytes = Bytes(200);
  std::string original = HashInPieces(bytes, 200);
  std::vector<std::uint8_t> flipped = bytes;
  flipped[150] ^= 1;
  EXPECT_NE(HashInPieces(flipped, 200), original) << "one bit";
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_NE(HashInPieces(longer, 201), original) << "a zero byte more (padding is not content)";
  std::vector<std::uint8_t> swapped = bytes;
  // The two bytes differ, 0 and 192 (64 * 131 modulo 256), so the swap really changes the input.
  std::swap(swapped[0], swapped[64]);  // the same words in other stripes
  EXPECT_NE(HashInPieces(swapped, 200), original) << "bytes moved";
}

TEST(ContentHash, StoredValuesStayTheSame) {
  // With no bytes the loop never calls Add, so this is the fingerprint of an untouched hash.
  EXPECT_EQ(HashInPieces(Bytes(0), 1), "05ad2c9944b74ae1214aaa72a68a1f0f");
  EXPECT_EQ(HashInPieces(Bytes(1000), 1000), "8da3a51d01e7610bc834c68390202a20");
}

TEST(ContentHash, FingerprintTextIsThirtyTwoLowerHexDigits) {
  EXPECT_TRUE(IsFingerprintText("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(IsFingerprintText("0123456789ABCDEF0123456789abcdef"));
  EXPECT_FALSE(IsFingerprintText("0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(IsFingerprintText("0123456789abcdef0123456789abcdeg"));
}
}  // namespace
