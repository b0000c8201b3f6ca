#include "video/DvRecordingTime.h"

namespace {
constexpr std::uint8_t TIME_CODE_PACK = 0x13;
constexpr std::uint8_t RECORDING_DATE_PACK = 0x62;
constexpr std::uint8_t RECORDING_TIME_PACK = 0x63;
constexpr std::size_t PACK_SIZE = 5;  // the header byte and four data bytes
// Subcode blocks 1 and 2 carry six sync blocks each: two id bytes, a parity byte, then the pack.
constexpr std::size_t SUBCODE_BLOCKS[] = {1, 2};
constexpr std::size_t SYNC_BLOCKS = 6;
constexpr std::size_t SYNC_BLOCK_SIZE = 8;
constexpr std::size_t SYNC_PACK_OFFSET = 3;
// VAUX blocks 3 to 5 carry fifteen packs each after the block identifier.
constexpr std::size_t VAUX_BLOCKS[] = {3, 4, 5};
constexpr std::size_t VAUX_PACKS = 15;
constexpr std::size_t BLOCK_ID_SIZE = 3;
constexpr std::int32_t FRAMES_PER_DAY = 24 * 3600 * FRAMES_PER_SECOND;
constexpr std::int64_t SECONDS_PER_DAY = 86400;
// A capture that dropped frames skips time codes: up to a second on is still the same recording.
constexpr std::int32_t MAX_TIME_CODE_STEP = FRAMES_PER_SECOND;

// Two BCD digits: the tens in the bits of tensMask above the units nibble; -1 when a digit is not one.
int Bcd(std::uint8_t byte, std::uint8_t tensMask) {
  int units = byte & 0x0F;
  int tens = (byte >> 4) & tensMask;
  return units > 9 || tens > 9 ? -1 : tens * 10 + units;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t yearOfEra = year - era * 400;
  std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Hours, minutes, seconds of a time code or recording time pack; -1 when out of range.
std::int32_t SecondsOfDay(const std::uint8_t* pack) {
  int seconds = Bcd(pack[2], 0x7);
  int minutes = Bcd(pack[3], 0x7);
  int hours = Bcd(pack[4], 0x3);
  if (!InRange(seconds, 0, 59) || !InRange(minutes, 0, 59) || !InRange(hours, 0, 23)) return -1;
  return hours * 3600 + minutes * 60 + seconds;
}

std::int32_t TimeCodeOf(const std::uint8_t* pack) {
  int frames = Bcd(pack[1], 0x3);
  std::int32_t seconds = SecondsOfDay(pack);
  if (!InRange(frames, 0, FRAMES_PER_SECOND - 1) || seconds < 0) return -1;
  return seconds * FRAMES_PER_SECOND + frames;
}

// Days since 1900-01-01; -1 when out of range. Two-digit years below 75 are this century's.
std::int64_t DateOf(const std::uint8_t* pack) {
  int day = Bcd(pack[2], 0x3);
  int month = Bcd(pack[3], 0x1);
  int year = Bcd(pack[4], 0xF);
  if (!InRange(day, 1, 31) || !InRange(month, 1, 12) || year < 0) return -1;
  year += year < 75 ? 2000 : 1900;
  return DaysFromCivil(year, month, day) - DaysFromCivil(1900, 1, 1);
}

struct FoundPacks {
  std::int32_t timeCode = -1;
  std::int64_t date = -1;
  std::int32_t time = -1;
};

// The first valid pack of each kind wins.
void TakePack(const std::uint8_t* pack, FoundPacks& found) {
  if (pack[0] == TIME_CODE_PACK && found.timeCode < 0) found.timeCode = TimeCodeOf(pack);
  if (pack[0] == RECORDING_DATE_PACK && found.date < 0) found.date = DateOf(pack);
  if (pack[0] == RECORDING_TIME_PACK && found.time < 0) found.time = SecondsOfDay(pack);
}
}  // namespace

DvRecordingTime ReadDvRecordingTime(const std::uint8_t* packs) {
  FoundPacks found;
  for (std::size_t block : SUBCODE_BLOCKS) {
    for (std::size_t k = 0; k < SYNC_BLOCKS; ++k) {
      TakePack(packs + block * DIF_BLOCK_SIZE + BLOCK_ID_SIZE + k * SYNC_BLOCK_SIZE + SYNC_PACK_OFFSET, found);
    }
  }
  for (std::size_t block : VAUX_BLOCKS) {
    for (std::size_t k = 0; k < VAUX_PACKS; ++k) {
      TakePack(packs + block * DIF_BLOCK_SIZE + BLOCK_ID_SIZE + k * PACK_SIZE, found);
    }
  }
  DvRecordingTime time;
  time.timeCode = found.timeCode;
  if (found.date >= 0 && found.time >= 0) time.recorded = found.date * SECONDS_PER_DAY + found.time;
  return time;
}

TimeStep CompareRecordingTimes(const DvRecordingTime& previous, const DvRecordingTime& next) {
  if (previous.timeCode >= 0 && next.timeCode >= 0 && next.timeCode != previous.timeCode) {
    std::int32_t step = (next.timeCode - previous.timeCode + FRAMES_PER_DAY) % FRAMES_PER_DAY;
    return step <= MAX_TIME_CODE_STEP ? TimeStep::RUNS_ON : TimeStep::BREAKS;
  }
  if (previous.recorded >= 0 && next.recorded >= 0) {
    std::int64_t step = next.recorded - previous.recorded;
    return step == 0 || step == 1 ? TimeStep::RUNS_ON : TimeStep::BREAKS;
  }
  return TimeStep::UNKNOWN;
}
