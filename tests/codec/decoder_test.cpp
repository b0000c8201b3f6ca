/*
 * Feeds the clock decoder hand-built, encoded and deliberately broken records and checks which 16
 * x 16 macroblocks come out drawn and which stay clear. Hand-built records start as a CBitBuilder
 * bit string, get their row and column from CodedMacroblock and are framed into chunks by
 * WriteChunk; real ones come from EncodeRecord. Both kinds have 0xFF bytes after the last chunk,
 * and DecodeRecord turns them into a full-size picture. The damage test starts from one good
 * record and looks at what survives of its first chunk, while the last test mainly asks that
 * decoding random bytes returns at all.
 */
#include "codec/ClockDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "BitBuilder.h"
#include "SyntheticPictures.h"
#include "codec/CClockEncoder.h"

namespace {
using CRecord = std::vector<std::uint8_t>;

CPicture DecodeRecord(const CRecord& record) {
  CPicture picture;
  picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  picture.SetPixel(0, 0, 0x12345678u);  // the decoder replaces everything
  DecodeClockPicture(picture, record.data());
  return picture;
}

CRecord EncodeRecord(const CPicture& picture) {
  CRecord record(CLOCK_RECORD_BYTES, 0xFF);
  int chunks = EncodeClockPicture(picture, record.data());
  // Whatever the encoder left beyond the chunks it counts is overwritten, so that the decoder
  // finds only padding there.
  std::fill(record.begin() + CHUNK_SIZE * chunks, record.end(), 0xFF);
  return record;
}

bool IsMacroblockClear(const CPicture& picture, int row, int column) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (picture.GetPixel(16 * column + x, 16 * row + y) != PIXEL_CLEAR) return false;
    }
  }
  return true;
}

bool IsPictureClear(const CPicture& picture) {
  for (int row = 0; row < 36; ++row) {
    for (int column = 0; column < 45; ++column) {
      if (!IsMacroblockClear(picture, row, column)) return false;
    }
  }
  return true;
}

// A record whose chunks carry the given payloads (each at most 368 bytes, padded with 0xFF).
CRecord RecordOfPayloads(const std::vector<std::vector<std::uint8_t>>& payloads) {
  CRecord record(CLOCK_RECORD_BYTES, 0xFF);
  for (std::size_t k = 0; k < payloads.size(); ++k) {
    std::uint8_t payload[CHUNK_PAYLOAD_SIZE];
    std::fill(payload, payload + CHUNK_PAYLOAD_SIZE, 0xFF);
    // The copy has no bounds check: a payload longer than CHUNK_PAYLOAD_SIZE would write past the
    // array.
    std::copy(payloads[k].begin(), payloads[k].end(), payload);
    WriteChunk(record.data(), static_cast<int>(k), payload);
  }
  return record;
}

// Row, column, then the macroblock's bytes.
std::vector<std::uint8_t> CodedMacroblock(int row, int column, const CBitBuilder& bits) {
  // The builder pads its last byte with 0 bits, so the result is whole bytes and another
  // macroblock can be appended directly. The 130 bits of a black macroblock take 17 bytes, 19 with
  // row and column.
  std::vector<std::uint8_t> bytes(2 + bits.Bytes().size());
  bytes[0] = static_cast<std::uint8_t>(row);
  bytes[1] = static_cast<std::uint8_t>(column);
  std::copy(bits.Bytes().begin(), bits.Bytes().end(), bytes.begin() + 2);
  return bytes;
}

std::vector<std::uint8_t> BlackMacroblock(int row, int column) {
  CBitBuilder bits;
  return CodedMacroblock(row, column, AppendBlackMacroblock(bits));
}

TEST(ClockDecoder, AllPaddingRecordGivesClearPicture) {
  // DecodeRecord gives pixel (0, 0) a visible value first, so this also fails if the decoder
  // merely leaves the picture untouched.
  EXPECT_TRUE(IsPictureClear(DecodeRecord(CRecord(CLOCK_RECORD_BYTES, 0xFF))));
}

TEST(ClockDecoder, BlackMacroblockComesBackBlackAndOpaque) {
  CPicture decoded = DecodeRecord(RecordOfPayloads({BlackMacroblock(3, 7)}));
  for (int y = 48; y < 64; ++y) {
    for (int x = 112; x < 128; ++x) {
      std::uint32_t pixel = decoded.GetPixel(x, y);
      EXPECT_EQ(pixel & 0xFFFFFFu, 0u);
      EXPECT_LE(pixel >> 24, 1u) << "transparency 0 or 1: the rounding of -127.5";
    }
  }
  EXPECT_TRUE(IsMacroblockClear(decoded, 3, 8));
}

TEST(ClockDecoder, ByteAlignedMacroblockIsFollowedAtOnceByTheNext) {
  // 130 bits of a black macroblock plus two (0, 1) codes in Y0: 136 bits, exactly 17 bytes.
  CBitBuilder aligned;
  // The codes 000 and 001 lengthen the first block from 13 to 19 bits, and 19 + 9 x 13 = 136
  // leaves no padding bits. A decoder that always moved on to a further byte here would miss the
  // row byte of the second macroblock.
  aligned.Bits("11100000 1 000 001 0110");
  for (int i = 0; i < 3; ++i) aligned.Bits("11100000 1 0110");
  for (int i = 0; i < 2; ++i) aligned.Bits("00000000 0 0110");
  for (int i = 0; i < 4; ++i) aligned.Bits("11111111 1 0110");
  ASSERT_EQ(aligned.Length(), 136);
  std::vector<std::uint8_t> payload = CodedMacroblock(0, 0, aligned);
  std::vector<std::uint8_t> second = BlackMacroblock(0, 1);
  payload.insert(payload.end(), second.begin(), second.end());
  CPicture decoded = DecodeRecord(RecordOfPayloads({payload}));
  EXPECT_FALSE(IsMacroblockClear(decoded, 0, 0));
  EXPECT_EQ(decoded.GetPixel(16, 0) & 0xFFFFFFu, 0u) << "second macroblock drawn black";
}

TEST(ClockDecoder, PayloadFilledTo366EndsWithoutReadingARowByte) {
  // 2 + 364 bytes: ten blocks of 130 bits, 173 amplitude escapes (16 bits) and three (0, 1) codes.
  CBitBuilder big;
  // 63 escapes fill every position after the DC, the most a block can take. All 173 need 2768
  // bits, which with the 130 bits of the bare blocks makes 2898.
  int escapes[10] = {63, 63, 47, 0, 0, 0, 0, 0, 0, 0};
  for (int block = 0; block < 10; ++block) {
    big.Bits("00000000 0");
    for (int i = 0; i < escapes[block]; ++i) big.Bits("1111111 00000001 0");
    // These nine bits matter: 2898 bits would fit in 363 bytes, while 2907 need the 364th.
    if (block == 3) big.Bits("000 000 000");
    big.Bits("0110");
  }
  ASSERT_EQ(static_cast<int>(big.Bytes().size()), 364);
  std::vector<std::uint8_t> payload = CodedMacroblock(2, 2, big);
  payload.push_back(0);  // bytes 366 and 367 would read as row 0, column 0
  payload.push_back(0);
  CPicture decoded = DecodeRecord(RecordOfPayloads({payload, BlackMacroblock(5, 5)}));
  EXPECT_FALSE(IsMacroblockClear(decoded, 2, 2));
  EXPECT_TRUE(IsMacroblockClear(decoded, 0, 0));
  EXPECT_FALSE(IsMacroblockClear(decoded, 5, 5)) << "the next chunk is still decoded";
}

TEST(ClockDecoder, RoundTripKeepsHandsWithinBounds) {
  CPicture picture;
  DrawHandsPicture(picture, 937);
  CPicture decoded = DecodeRecord(EncodeRecord(picture));
  long colourError = 0, opaquePixels = 0;
  int worstTransparency = 0;
  for (int row = 0; row < 36; ++row) {
    for (int column = 0; column < 45; ++column) {
      // One pixel with transparency below 240 makes the encoder code the whole macroblock. Where
      // there are only fainter edge pixels nothing is coded, so the macroblock must come back
      // clear.
      bool visible = false;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) visible = visible || (picture.GetPixel(16 * column + x, 16 * row + y) >> 24) < 240;
      }
      if (!visible) {
        EXPECT_TRUE(IsMacroblockClear(decoded, row, column)) << row << "," << column;
        continue;
      }
      EXPECT_FALSE(IsMacroblockClear(decoded, row, column)) << row << "," << column;
      for (int y = 16 * row; y < 16 * row + 16; ++y) {
        for (int x = 16 * column; x < 16 * column + 16; ++x) {
          std::uint32_t original = picture.GetPixel(x, y), back = decoded.GetPixel(x, y);
          worstTransparency = std::max(worstTransparency, std::abs(int(original >> 24) - int(back >> 24)));
          // Transparency is compared for all pixels of a visible macroblock, colour only where the
          // original is fully opaque.
          if ((original >> 24) != 0) continue;
          ++opaquePixels;
          for (int shift : {0, 8, 16}) colourError += std::abs(int((original >> shift) & 0xFF) - int((back >> shift) & 0xFF));
        }
      }
    }
  }
  // Keeps the mean below from resting on a handful of pixels, or from dividing by zero.
  ASSERT_GT(opaquePixels, 1000);
  EXPECT_LT(double(colourError) / (3 * opaquePixels), 12.0) << "mean colour error of opaque hand pixels";
  EXPECT_LT(worstTransparency, 96) << "sharp edges ring, but no pixel turns over";
}

// Damage applied to a good record of three chunks or more; each row says what must survive.
struct CDamageCase {
  const char* why;
  std::function<void(CRecord&)> damage;
  bool keepsFirstChunk;  // the macroblocks of chunk 0 are still drawn
};

// Replaces a whole chunk but frames it properly through WriteChunk, so the sync bytes are good and
// only the coded bits inside are at fault.
void SetPayloadBits(CRecord& record, int chunk, const std::vector<std::uint8_t>& payload) {
  std::uint8_t bytes[CHUNK_PAYLOAD_SIZE];
  std::fill(bytes, bytes + CHUNK_PAYLOAD_SIZE, 0xFF);
  std::copy(payload.begin(), payload.end(), bytes);
  WriteChunk(record.data(), chunk, bytes);
}

// Only the first block is under the caller's control; the other nine are well formed, with DC 0
// and an immediate end of block. The macroblock is placed at row 0, column 0.
std::vector<std::uint8_t> MacroblockOfBlocks(const std::string& firstBlock) {
  CBitBuilder bits;
  bits.Bits(firstBlock);
  for (int i = 0; i < 9; ++i) bits.Bits("00000000 0 0110");
  return CodedMacroblock(0, 0, bits);
}

std::string Repeat(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

TEST(ClockDecoder, DamagedRecordsStopQuietly) {
  CPicture picture;
  DrawRandomPicture(picture, 3, 150);
  const CRecord good = EncodeRecord(picture);
  ASSERT_EQ(good[2 * CHUNK_SIZE], 0x47) << "the fixture needs three chunks";
  const CPicture whole = DecodeRecord(good);
  // The first macroblock of chunk 0.
  const int firstRow = good[4], firstColumn = good[5];

  // The flag follows where the damage lies: cases that touch chunk 0 lose its first macroblock,
  // cases that start at chunk 1 or later must leave it alone. The cut at CHUNK_SIZE + 250 keeps
  // both sync bytes of chunk 1, since the second one is at offset 190, so decoding runs into the
  // 0xFF bytes in the middle of the bits.
  const CDamageCase cases[] = {
      {"record cut inside chunk 0 (its second sync byte gone)",
       [](CRecord& r) { std::fill(r.begin() + 100, r.end(), 0xFF); }, false},
      {"record cut inside chunk 1's bits", [](CRecord& r) { std::fill(r.begin() + CHUNK_SIZE + 250, r.end(), 0xFF); }, true},
      {"record of zeros", [](CRecord& r) { std::fill(r.begin(), r.end(), 0); }, false},
      {"bits of chunk 1 replaced by zeros",
       [](CRecord& r) { std::fill(r.begin() + CHUNK_SIZE + 6, r.begin() + CHUNK_SIZE + 188, 0); }, true},
      {"random bytes after chunk 0, sync bytes kept",
       [](CRecord& r) {
         std::mt19937 random(11);
         for (std::size_t i = CHUNK_SIZE; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(random());
         // The loop above also overwrote the sync bytes. Both of each chunk are put back so that
         // the decoder gets as far as the random payloads.
         for (int k = 1; k < MAX_CHUNKS; ++k) r[CHUNK_SIZE * k] = r[CHUNK_SIZE * k + CHUNK_HALF_SIZE] = 0x47;
       }, true},
      {"column past the picture skips to the next chunk", [](CRecord& r) { r[5] = 45; }, false},
      {"row past the picture skips to the next chunk", [](CRecord& r) { r[4] = 36; }, false},
      {"run carries a coefficient past position 63",
       [](CRecord& r) { SetPayloadBits(r, 1, MacroblockOfBlocks("00000000 0 1111110 111101 0111 0")); }, true},
      {"63 coefficients without an end of block",
       [](CRecord& r) { SetPayloadBits(r, 1, MacroblockOfBlocks("00000000 0" + Repeat("000", 63) + "1111")); }, true},
      {"bit string runs past the payload's end",
       [](CRecord& r) {
         // Blocks of 63 amplitude escapes, 1021 bits each: the third block ends beyond 2928 bits.
         CBitBuilder bits;
         // A block is 9 + 63 x 16 + 4 = 1021 bits. Two take 2042 and a third would end at 3063,
         // past the 366 x 8 = 2928 bits that follow row and column.
         for (int block = 0; block < 10; ++block) bits.Bits("00000000 0" + Repeat("1111111 00000001 0", 63) + "0110");
         std::vector<std::uint8_t> bytes = CodedMacroblock(0, 0, bits);
         // Ten such blocks make 1279 bytes with row and column. Cutting them to the payload size
         // is required, because SetPayloadBits copies without a check.
         bytes.resize(CHUNK_PAYLOAD_SIZE);
         SetPayloadBits(r, 1, bytes);
       }, true},
  };
  for (const CDamageCase& entry : cases) {
    // Each case damages its own copy, so the cases do not add up.
    CRecord record = good;
    entry.damage(record);
    CPicture decoded = DecodeRecord(record);
    // Only the first macroblock of chunk 0 is judged. What a damaged later chunk draws before
    // decoding stops is left open.
    EXPECT_EQ(!IsMacroblockClear(decoded, firstRow, firstColumn), entry.keepsFirstChunk) << entry.why;
    if (entry.keepsFirstChunk) {
      EXPECT_EQ(decoded.GetPixel(16 * firstColumn, 16 * firstRow), whole.GetPixel(16 * firstColumn, 16 * firstRow)) << entry.why;
    }
  }
}

TEST(ClockDecoder, TakesAnyBytes) {
  // Random records with sync bytes in place reach every decoding path; none may crash or hang.
  std::mt19937 random(2024);
  CPicture picture;
  picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  CRecord record(CLOCK_RECORD_BYTES);
  for (int round = 0; round < 300; ++round) {
    for (std::uint8_t& byte : record) byte = static_cast<std::uint8_t>(random());
    // From 0 to MAX_CHUNKS chunks get valid sync bytes, so both an empty record and a full one can
    // occur.
    int chunks = static_cast<int>(random() % (MAX_CHUNKS + 1));
    for (int k = 0; k < chunks; ++k) {
      record[CHUNK_SIZE * k] = record[CHUNK_SIZE * k + CHUNK_HALF_SIZE] = 0x47;
      // Small rows and columns so that macroblocks are decoded, not skipped.
      record[CHUNK_SIZE * k + 4] %= 36;
      // Only the first macroblock of the chunk gets a valid place; the positions after it stay
      // random, so the skipping of bad ones is reached too.
      record[CHUNK_SIZE * k + 5] %= 45;
    }
    // Odd rounds allow 1000 chunks, far more than the record has, so the decoder itself must stop
    // before the end of the bytes. Nothing is compared here: the round passes if the call returns.
    DecodeClockPicture(picture, record.data(), round % 2 == 0 ? MAX_CHUNKS : 1000);
  }
  // A picture smaller than the macroblocks it is given draws only what lies inside it.
  CPicture small;
  // Macroblock (1, 1) covers pixels 16 to 31 both ways, of which only 16 to 19 exist here. Pixel
  // (19, 19) is the last one that can be drawn.
  small.Create(20, 20);
  DecodeClockPicture(small, RecordOfPayloads({BlackMacroblock(1, 1)}).data());
  EXPECT_EQ(small.GetPixel(19, 19) & 0xFFFFFFu, 0u);
}
}  // namespace
