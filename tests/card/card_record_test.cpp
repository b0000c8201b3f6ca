// The card's own record after the blank frame: its bytes, what a reader refuses, and where it lies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ByteOrder.h"
#include "app/Crc32.h"
#include "card/CardRecord.h"

namespace {
CardRecord SampleMove() {
  CardRecord record;
  for (std::size_t i = 0; i < record.identity.size(); ++i) record.identity[i] = static_cast<std::uint8_t>(0xA0 + i);
  record.moving = true;
  record.moveId = 0x1122334455667788ull;
  record.slot = 3;
  record.from = 120;
  record.to = 40;
  record.length = 300;
  return record;
}
}  // namespace

TEST(CardRecordTest, LiesInTheLastSectorOfTheBlankFramesClusterAfterTheFrame) {
  EXPECT_EQ(CARD_RECORD_SIZE, 384u);
  EXPECT_EQ(static_cast<std::uint64_t>(CARD_RECORD_SECTOR) * SECTOR_SIZE + CARD_RECORD_IN_SECTOR,
            ClusterOffset(-1) + CLIP_INFO_OFFSET);
  EXPECT_EQ(CARD_RECORD_SECTOR + 1, DATA_AREA_SECTOR);
}

TEST(CardRecordTest, RoundTripsAndRefusesWhatIsNotAnIntactRecordOfThisVersion) {
  CardRecord move = SampleMove();
  CardRecordBytes bytes = EncodeCardRecord(move);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VNTRLCRD");
  EXPECT_EQ(ReadLittle32(bytes.data() + CARD_RECORD_SIZE - 4), Crc32(bytes.data(), CARD_RECORD_SIZE - 4));
  CardRecord read;
  ASSERT_EQ(DecodeCardRecord(bytes.data(), read), CardRecordRead::OK);
  EXPECT_EQ(read.identity, move.identity);
  EXPECT_TRUE(read.moving);
  EXPECT_EQ(read.moveId, move.moveId);
  EXPECT_EQ(std::vector<std::int32_t>({read.slot, read.from, read.to, read.length}),
            std::vector<std::int32_t>({3, 120, 40, 300}));
  CardRecord idle;
  idle.identity = move.identity;
  ASSERT_EQ(DecodeCardRecord(EncodeCardRecord(idle).data(), read), CardRecordRead::OK);
  EXPECT_FALSE(read.moving);
  EXPECT_EQ(read.identity, move.identity);

  auto reencoded = [](std::function<void(CardRecord&)> change) {
    return [change](CardRecordBytes& bytes) {
      CardRecord changed = SampleMove();
      change(changed);
      bytes = EncodeCardRecord(changed);
    };
  };
  struct Case {
    const char* why;
    std::function<void(CardRecordBytes&)> spoil;
    CardRecordRead expected;
  };
  const std::vector<Case> cases = {
      {"all zeros, as a format leaves it", [](CardRecordBytes& b) { b.fill(0); }, CardRecordRead::NONE},
      // The first program's format left whatever its buffer held there.
      {"bytes of another program", [](CardRecordBytes& b) { b.fill(0x5C); }, CardRecordRead::FOREIGN},
      {"a later version", [](CardRecordBytes& b) { b[8] = 2; }, CardRecordRead::NEWER},
      {"version 0", [](CardRecordBytes& b) { b[8] = 0; }, CardRecordRead::DAMAGED},
      {"a flipped bit in the identity", [](CardRecordBytes& b) { b[20] ^= 4; }, CardRecordRead::DAMAGED},
      {"a flipped bit in the slot", [](CardRecordBytes& b) { b[40] ^= 1; }, CardRecordRead::DAMAGED},
      {"a flipped bit in the checksum", [](CardRecordBytes& b) { b[CARD_RECORD_SIZE - 1] ^= 1; }, CardRecordRead::DAMAGED},
      {"re-encoded unchanged", reencoded([](CardRecord&) {}), CardRecordRead::OK},
      {"a move up the card", reencoded([](CardRecord& r) { r.to = 200; }), CardRecordRead::DAMAGED},
      {"slot 9", reencoded([](CardRecord& r) { r.slot = 9; }), CardRecordRead::DAMAGED},
      {"an empty move", reencoded([](CardRecord& r) { r.length = 0; }), CardRecordRead::DAMAGED},
      {"a move without an id", reencoded([](CardRecord& r) { r.moveId = 0; }), CardRecordRead::DAMAGED},
  };
  for (const Case& item : cases) {
    CardRecordBytes spoilt = bytes;
    item.spoil(spoilt);
    CardRecord untouched;
    untouched.slot = 7;
    EXPECT_EQ(DecodeCardRecord(spoilt.data(), untouched), item.expected) << item.why;
    if (item.expected != CardRecordRead::OK) {
      EXPECT_EQ(untouched.slot, 7) << item.why << ": a refused record changed the output";
    }
  }
  CardRecord copying;
  copying.copying = true;
  ASSERT_EQ(DecodeCardRecord(EncodeCardRecord(copying).data(), read), CardRecordRead::OK);
  EXPECT_TRUE(read.copying);
  EXPECT_FALSE(read.moving);
  // A state that is none of idle, moving and copying, checksummed as if it were written so.
  bytes[28] = 3;
  WriteLittle32(bytes.data() + CARD_RECORD_SIZE - 4, Crc32(bytes.data(), CARD_RECORD_SIZE - 4));
  EXPECT_EQ(DecodeCardRecord(bytes.data(), read), CardRecordRead::DAMAGED);
}

TEST(CardRecordTest, IdentitiesAndMoveIdsAreNeverZeroAndDiffer) {
  CardIdentity first = NewCardIdentity();
  CardIdentity second = NewCardIdentity();
  EXPECT_FALSE(IsZeroIdentity(first));
  EXPECT_NE(first, second);
  EXPECT_NE(NewMoveId(), 0u);
  EXPECT_NE(NewMoveId(), NewMoveId());
}
