#include "codec/CClockEncoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/ClockDecoder.h"
#include "codec/ClockEncoderReference.h"
#include "BitBuilder.h"
#include "SyntheticPictures.h"

namespace {
using CRecord = std::vector<std::uint8_t>;

CRecord FreshRecord(std::uint8_t value = 0x5A) { return CRecord(CLOCK_RECORD_BYTES, value); }

void FillMacroblock(CPicture& picture, int row, int column, std::uint32_t pixel) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) picture.SetPixel(16 * column + x, 16 * row + y, pixel);
  }
}

TEST(ClockRecord, ChunkFramesThePayloadLikeTransportPackets) {
  std::uint8_t payload[CHUNK_PAYLOAD_SIZE];
  for (int i = 0; i < CHUNK_PAYLOAD_SIZE; ++i) payload[i] = static_cast<std::uint8_t>(i);
  CRecord record = FreshRecord();
  WriteChunk(record.data(), 1, payload);
  const std::uint8_t* chunk = record.data() + CHUNK_SIZE;
  EXPECT_EQ(CRecord(chunk, chunk + 4), (CRecord{0x47, 0x40, 0x01, 0x10}));
  EXPECT_EQ(CRecord(chunk + 190, chunk + 194), (CRecord{0x47, 0x00, 0x01, 0x10}));
  EXPECT_EQ(CRecord(chunk + 188, chunk + 190), (CRecord{0, 0}));
  EXPECT_EQ(CRecord(chunk + 378, chunk + 380), (CRecord{0, 0}));
  EXPECT_EQ(chunk[4], 0);
  EXPECT_EQ(chunk[187], 183);
  EXPECT_EQ(chunk[194], 184);
  EXPECT_EQ(chunk[377], 367 & 0xFF);
  EXPECT_EQ(record[CHUNK_SIZE - 1], 0x5A) << "chunk 0 untouched";
  EXPECT_EQ(record[2 * CHUNK_SIZE], 0x5A) << "chunk 2 untouched";
}

TEST(ClockEncoder, ClearPictureWritesNoChunk) {
  CPicture picture;
  ClearClockPicture(picture);
  // 240 and up counts as see-through.
  picture.SetPixel(100, 100, MakePixel(255, 255, 255, 240));
  CRecord record = FreshRecord();
  EXPECT_EQ(EncodeClockPicture(picture, record.data()), 0);
  EXPECT_EQ(EncodeClockPictureReference(picture, record.data()), 0);
  EXPECT_EQ(record, FreshRecord()) << "nothing written; the caller's 0xFF fill makes the record";
}

// One opaque black macroblock at row 3, column 7: the whole record is fixed by the format.
TEST(ClockEncoder, BlackMacroblockGivesItsFixedRecord) {
  CPicture picture;
  ClearClockPicture(picture);
  FillMacroblock(picture, 3, 7, MakePixel(0, 0, 0, 0));
  CBitBuilder bits;
  AppendBlackMacroblock(bits);
  ASSERT_EQ(bits.Length(), 130);
  std::uint8_t payload[CHUNK_PAYLOAD_SIZE];
  std::fill(payload, payload + CHUNK_PAYLOAD_SIZE, 0xFF);
  payload[0] = 3;
  payload[1] = 7;
  std::copy(bits.Bytes().begin(), bits.Bytes().end(), payload + 2);
  CRecord expected = FreshRecord();
  WriteChunk(expected.data(), 0, payload);

  CRecord fast = FreshRecord(), reference = FreshRecord();
  EXPECT_EQ(EncodeClockPicture(picture, fast.data()), 1);
  EXPECT_EQ(EncodeClockPictureReference(picture, reference.data()), 1);
  EXPECT_EQ(fast, expected);
  EXPECT_EQ(reference, expected);
}

TEST(ClockEncoder, OneVisiblePixelCodesItsWholeMacroblock) {
  CPicture picture;
  ClearClockPicture(picture);
  picture.SetPixel(16 * 20 + 15, 16 * 10 + 15, MakePixel(255, 255, 255, 239));
  CRecord record = FreshRecord();
  ASSERT_EQ(EncodeClockPicture(picture, record.data()), 1);
  const std::uint8_t* payload = record.data() + 4;
  EXPECT_EQ(payload[0], 10);
  EXPECT_EQ(payload[1], 20);
  CPicture decoded;
  decoded.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  DecodeClockPicture(decoded, record.data());
  int drawn = 0;
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y) {
    for (int x = 0; x < CLOCK_PICTURE_WIDTH; ++x) {
      bool inside = x / 16 == 20 && y / 16 == 10;
      if (!inside) {
        EXPECT_EQ(decoded.GetPixel(x, y), PIXEL_CLEAR);
      } else if (decoded.GetPixel(x, y) != PIXEL_CLEAR) {
        ++drawn;
      }
    }
  }
  EXPECT_GT(drawn, 0);
}

// The production encoder must give the reference's bytes exactly, abandoned chunks included.
void ExpectSameAsReference(const CPicture& picture, int limit, const std::string& what) {
  CRecord fast = FreshRecord(), reference = FreshRecord();
  CClockEncoder encoder;
  int fastChunks = encoder.Encode(picture, fast.data(), limit);
  int referenceChunks = EncodeClockPictureReference(picture, reference.data(), limit);
  EXPECT_EQ(fastChunks, referenceChunks) << what;
  EXPECT_TRUE(fast == reference) << what << " (step " << encoder.GetLastStep() << ")";
}

TEST(ClockEncoder, FastEncoderMatchesReferenceOnHandsPictures) {
  CPicture picture;
  for (int seconds : {0, 937, 4537, 10799, 21600, 33333, 43199}) {
    DrawHandsPicture(picture, seconds);
    ExpectSameAsReference(picture, MAX_CHUNKS, "hands at " + std::to_string(seconds));
  }
}

// A transparency block whose (6, 6) coefficient lies exactly on a rounding boundary: a separable DCT
// rounds it to 1, the direct sum to 0. Found by search over blocks of the values 116, 124 and 132.
TEST(ClockEncoder, FastEncoderMatchesReferenceOnARoundingBoundary) {
  const int transparency[64] = {
      116, 116, 132, 116, 124, 124, 116, 132, 132, 116, 132, 116, 116, 116, 116, 116,
      116, 116, 132, 116, 124, 116, 124, 124, 132, 124, 132, 132, 116, 116, 124, 132,
      116, 116, 132, 116, 124, 132, 132, 132, 124, 116, 124, 116, 124, 124, 124, 116,
      132, 132, 116, 132, 116, 124, 132, 132, 132, 116, 116, 132, 124, 124, 116, 132};
  CPicture picture;
  ClearClockPicture(picture);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) picture.SetPixel(160 + x, 160 + y, MakePixel(0, 0, 0, transparency[8 * (y % 8) + x % 8]));
  }
  ExpectSameAsReference(picture, MAX_CHUNKS, "boundary block");
}

TEST(ClockEncoder, FastEncoderMatchesReferenceOnRandomPictures) {
  CPicture picture;
  // From a few macroblocks (one chunk) to busy pictures that need coarsening and dropped coefficients.
  const int counts[] = {1, 3, 10, 25, 60, 120, 200};
  for (std::uint32_t seed = 1; seed <= 21; ++seed) {
    int count = counts[seed % 7];
    DrawRandomPicture(picture, seed, count);
    ExpectSameAsReference(picture, MAX_CHUNKS, "seed " + std::to_string(seed));
  }
  // A small limit makes the coarsening steps run on a few macroblocks.
  DrawRandomPicture(picture, 99, 12);
  ExpectSameAsReference(picture, 2, "limit 2");
}

// One encoder over a sequence, as a clock run uses it: remembered macroblocks must give the reference's
// bytes, also when a single pixel differs, when a picture needs coarsening, and across picture sizes.
TEST(ClockEncoder, RememberedMacroblocksGiveTheReferenceBytes) {
  CClockEncoder encoder;
  auto expectSame = [&](const CPicture& picture, const std::string& what) {
    CRecord fast = FreshRecord(), reference = FreshRecord();
    int fastChunks = encoder.Encode(picture, fast.data());
    EXPECT_EQ(fastChunks, EncodeClockPictureReference(picture, reference.data())) << what;
    EXPECT_TRUE(fast == reference) << what << " (step " << encoder.GetLastStep() << ")";
  };
  CPicture picture;
  // These hands move a little every second; the last picture repeats the first, two pictures back.
  for (int seconds : {937, 938, 937}) {
    DrawHandsPicture(picture, seconds);
    expectSame(picture, "hands at " + std::to_string(seconds));
  }
  EXPECT_EQ(encoder.GetLastReusedCount(), encoder.GetLastMacroblockCount());
  // A pixel of a remembered macroblock off by one in one channel.
  picture.SetPixel(365, 150, picture.GetPixel(365, 150) ^ 1u);
  expectSame(picture, "one pixel changed");
  for (int pass = 0; pass < 2; ++pass) {
    DrawRandomPicture(picture, 3, 200);
    expectSame(picture, "busy picture, pass " + std::to_string(pass));
    EXPECT_GT(encoder.GetLastStep(), 1);
  }
  EXPECT_EQ(encoder.GetLastReusedCount(), encoder.GetLastMacroblockCount()) << "the second pass repeats the first";
  DrawRandomPicture(picture, 4, 30);
  CPicture small(picture, 0, 0, 320, 240);
  expectSame(small, "smaller picture");
  expectSame(picture, "full size again");
}

// The drawn spans let the encoder look only where a picture can be visible; the bytes stay the same.
TEST(ClockEncoder, DrawnSpansGiveTheSameBytes) {
  CPicture picture;
  DrawHandsPicture(picture, 4537);
  std::vector<ClockSpan> spans(CLOCK_PICTURE_HEIGHT);
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y) {
    const std::uint32_t* row = picture.GetRow(y);
    for (int x = 0; x < CLOCK_PICTURE_WIDTH; ++x) {
      if (row[x] == PIXEL_CLEAR) continue;
      if (spans[y].begin >= spans[y].end) spans[y].begin = x;
      spans[y].end = x + 1;
    }
  }
  CRecord withSpans = FreshRecord(), without = FreshRecord();
  CClockEncoder first, second;
  EXPECT_EQ(first.Encode(picture, spans, withSpans.data()), second.Encode(picture, without.data()));
  EXPECT_EQ(first.GetLastMacroblockCount(), second.GetLastMacroblockCount());
  EXPECT_TRUE(withSpans == without);
}

// Counts the macroblocks that the decoder draws (any pixel not clear).
int CountDrawnMacroblocks(const CRecord& record) {
  CPicture decoded;
  decoded.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  DecodeClockPicture(decoded, record.data());
  int drawn = 0;
  for (int row = 0; row < 36; ++row) {
    for (int column = 0; column < 45; ++column) {
      bool any = false;
      for (int y = 0; y < 16 && !any; ++y) {
        for (int x = 0; x < 16 && !any; ++x) any = decoded.GetPixel(16 * column + x, 16 * row + y) != PIXEL_CLEAR;
      }
      drawn += any ? 1 : 0;
    }
  }
  return drawn;
}

TEST(ClockEncoder, BusyPictureIsCoarsenedUntilItFits) {
  CPicture picture;
  ClearClockPicture(picture);
  // 150 noise macroblocks need about 150 x 366 bytes at step 1, far more than 53 chunks hold.
  std::mt19937 random(7);
  for (int i = 0; i < 150; ++i) {
    int row = 2 + i / 15, column = 15 + i % 15;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        picture.SetPixel(16 * column + x, 16 * row + y,
                         MakePixel(random() % 256, random() % 256, random() % 256, random() % 200));
      }
    }
  }
  CClockEncoder encoder;
  CRecord record = FreshRecord(0xFF);
  int chunks = encoder.Encode(picture, record.data());
  EXPECT_GT(encoder.GetLastStep(), 1);
  EXPECT_LE(chunks, MAX_CHUNKS);
  std::fill(record.begin() + CHUNK_SIZE * chunks, record.end(), 0xFF);
  EXPECT_EQ(CountDrawnMacroblocks(record), 150) << "every macroblock placed after coarsening";
}

// More visible macroblocks than 53 chunks can hold at any step (19 to a chunk at the coarsest): the
// encoder must end, with the limit's worth of macroblocks.
TEST(ClockEncoder, PictureThatNeverFitsEndsWithAFullRecord) {
  CPicture picture;
  ClearClockPicture(picture);
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y) {
    for (int x = 0; x < CLOCK_PICTURE_WIDTH; ++x) picture.SetPixel(x, y, MakePixel(x % 256, y % 256, (x * y) % 256, 0));
  }
  CRecord record = FreshRecord(0xFF);
  EXPECT_EQ(EncodeClockPicture(picture, record.data()), MAX_CHUNKS);
  EXPECT_GT(CountDrawnMacroblocks(record), MAX_CHUNKS);
}

TEST(ClockEncoder, LimitIsHeldAndCappedAtTheRecordSize) {
  CPicture picture;
  DrawRandomPicture(picture, 5, 200);
  CRecord record = FreshRecord();
  EXPECT_EQ(EncodeClockPicture(picture, record.data(), 0), 0);
  EXPECT_EQ(record, FreshRecord());
  // A limit past 53 chunks would write beyond the 20480 bytes; it is held at 53.
  CRecord exact(CLOCK_RECORD_BYTES + 1000, 0x5A);
  EXPECT_LE(EncodeClockPicture(picture, exact.data(), 60), MAX_CHUNKS);
  for (std::size_t i = CHUNK_SIZE * MAX_CHUNKS; i < exact.size(); ++i) ASSERT_EQ(exact[i], 0x5A) << i;
}
}  // namespace
