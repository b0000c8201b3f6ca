/*
 * Checks how recording times are read from the packs of a DV frame and how two of them are
 * compared. The reading tests start from an area of empty packs, place five-byte packs at chosen
 * positions and expect -1 for whatever is absent or invalid. The comparison test needs no packs
 * and builds its DvRecordingTime values directly.
 */
#include "video/DvRecordingTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The packs of DIF sequence 0 with nothing in them (0xFF), as a frame without any of this would have.
std::vector<std::uint8_t> EmptyPacks() { return std::vector<std::uint8_t>(DV_PACK_AREA_SIZE, 0xFF); }

// Skips 3 bytes at the block's start, then sync units of 8 bytes whose pack begins at their fourth
// byte. Block 2, sync 4 lands 3 + 32 + 3 = 38 bytes into that block. Nothing checks the range, so
// packs must be a full area.
void PutSubcodePack(std::vector<std::uint8_t>& packs, int block, int sync, const std::uint8_t* pack) {
  std::memcpy(packs.data() + block * DIF_BLOCK_SIZE + 3 + sync * 8 + 3, pack, 5);
}
// Here the packs follow each other without gaps after the 3 leading bytes: index 7 begins at 3 +
// 35 = 38.
void PutVauxPack(std::vector<std::uint8_t>& packs, int block, int index, const std::uint8_t* pack) {
  std::memcpy(packs.data() + block * DIF_BLOCK_SIZE + 3 + index * 5, pack, 5);
}

// Packs as ffmpeg's dv muxer writes them (flag bits set around the digits, which must be ignored).
constexpr std::uint8_t TIME_CODE_01_02_03_04[5] = {0x13, 0x04, 0x83, 0x82, 0xC1};
// Digits are binary-coded decimal, smallest unit first, after the pack's id byte: 0xC6 without its
// top two bits is day 06, then month 05 and year 21.
constexpr std::uint8_t DATE_2021_05_06[5] = {0x62, 0xFF, 0xC6, 0x05, 0x21};
constexpr std::uint8_t TIME_07_08_09[5] = {0x63, 0xFF, 0x89, 0x88, 0xC7};

TEST(DvRecordingTimeTest, ReadsTheTimeCodeAndTheRecordingTimeWhereverTheyLie) {
  std::vector<std::uint8_t> packs = EmptyPacks();
  PutSubcodePack(packs, 2, 4, TIME_CODE_01_02_03_04);
  // Date and time sit in different kinds of block, so the reader has to join them from separate
  // places.
  PutVauxPack(packs, 4, 7, DATE_2021_05_06);
  PutSubcodePack(packs, 1, 1, TIME_07_08_09);
  DvRecordingTime time = ReadDvRecordingTime(packs.data());
  // 3723 seconds at 25 frames each, plus 4, is frame 93079.
  EXPECT_EQ(time.timeCode, ((1 * 60 + 2) * 60 + 3) * 25 + 4);
  // 2021-05-06 is day 44320 after 1900-01-01.
  EXPECT_EQ(time.recorded, 44320ll * 86400 + 7 * 3600 + 8 * 60 + 9);

  // Absence has to be -1 because 0 is a real time code, the first frame after midnight.
  EXPECT_EQ(ReadDvRecordingTime(EmptyPacks().data()).timeCode, -1);
  EXPECT_EQ(ReadDvRecordingTime(EmptyPacks().data()).recorded, -1);
}

TEST(DvRecordingTimeTest, PacksWithDigitsOutOfRangeAreAbsent) {
  const struct {
    std::uint8_t pack[5];
    bool timeCode;  // else a date (with a valid time beside it)
    const char* why;
  } cases[] = {
      {{0x13, 0x25, 0x00, 0x00, 0x00}, true, "frame 25 of a 25-frame second"},
      {{0x13, 0x0A, 0x00, 0x00, 0x00}, true, "a units digit of 10"},
      {{0x13, 0x00, 0x00, 0x00, 0x24}, true, "hour 24"},
      {{0x13, 0xFF, 0xFF, 0xFF, 0xFF}, true, "an empty time code pack"},
      {{0x62, 0xFF, 0xC0, 0x05, 0x21}, false, "day 0"},
      {{0x62, 0xFF, 0xC1, 0x13, 0x21}, false, "month 13"},
      {{0x62, 0xFF, 0xC1, 0x05, 0x2A}, false, "a year digit of 10"},
      {{0x62, 0xFF, 0xC1, 0x05, 0xB5}, false, "a year tens digit of 11"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> packs = EmptyPacks();
    PutVauxPack(packs, 3, 0, c.pack);
    // A valid time stands beside the pack under test, so in the date rows only the bad date can
    // make the result -1.
    PutVauxPack(packs, 3, 1, TIME_07_08_09);
    DvRecordingTime time = ReadDvRecordingTime(packs.data());
    EXPECT_EQ(c.timeCode ? time.timeCode : time.recorded, -1) << c.why;
  }
}

// The step is judged on time codes first, and on recording times only when the time codes are
// missing or equal. A time code may advance by 1 to 25 frames, a recording time by 0 or 1 second.
// The row with two empty values also requires a default DvRecordingTime to mean absent: two zeros
// would count as the same second.
TEST(DvRecordingTimeTest, WhatRunsOn) {
  auto tc = [](std::int32_t frames) { return DvRecordingTime{frames, -1}; };
  auto at = [](std::int64_t seconds) { return DvRecordingTime{-1, seconds}; };
  // Frame 2159999. Going from it to 0 is a step of one frame only when counted modulo a day,
  // whereas 100 to 3 stays far too large a step even then.
  const std::int32_t lastOfDay = 24 * 3600 * 25 - 1;
  const struct {
    DvRecordingTime previous, next;
    TimeStep step;
    const char* why;
  } cases[] = {
      {tc(100), tc(101), TimeStep::RUNS_ON, "the next frame"},
      {tc(100), tc(102), TimeStep::RUNS_ON, "a frame the capture dropped"},
      {tc(100), tc(125), TimeStep::RUNS_ON, "a second's frames dropped"},
      {tc(100), tc(126), TimeStep::BREAKS, "more than a second on"},
      {tc(100), tc(100), TimeStep::UNKNOWN, "a time code that stands still tells nothing"},
      {{100, 5000}, {100, 5000}, TimeStep::RUNS_ON, "then the recording time decides"},
      {tc(100), tc(3), TimeStep::BREAKS, "another recording's start"},
      {tc(lastOfDay), tc(0), TimeStep::RUNS_ON, "past midnight"},
      {{100, 5000}, {101, 90000}, TimeStep::RUNS_ON, "time codes decide over recording times"},
      {at(5000), at(5000), TimeStep::RUNS_ON, "the same second"},
      {at(5000), at(5001), TimeStep::RUNS_ON, "the next second"},
      {at(5000), at(5003), TimeStep::BREAKS, "seconds later"},
      {at(5000), at(4999), TimeStep::BREAKS, "earlier"},
      {tc(100), at(5000), TimeStep::UNKNOWN, "nothing in common"},
      {{}, {}, TimeStep::UNKNOWN, "nothing at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareRecordingTimes(c.previous, c.next), c.step) << c.why;
}
}  // namespace
