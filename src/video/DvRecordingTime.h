// When a DV frame was recorded, as the frame's own packs say: the time code of its subcode and the
// recording date and time of its VAUX (or subcode), read from the first DIF sequence. Consecutive
// frames of one recording run on; where they do not, two recordings meet.
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/DvFrame.h"

// The header, subcode and VAUX blocks of DIF sequence 0: every pack read here lies in these bytes.
constexpr std::size_t DV_PACK_AREA_SIZE = 6 * DIF_BLOCK_SIZE;

struct DvRecordingTime {
  std::int32_t timeCode = -1;  // frames since 00:00:00:00 at 25 a second; -1: the frame carries none
  std::int64_t recorded = -1;  // seconds since 1900-01-01 of the recording date and time; -1: none
};

// packs: the first DV_PACK_AREA_SIZE bytes of a frame. Packs with digits out of range count as absent.
DvRecordingTime ReadDvRecordingTime(const std::uint8_t* packs);

enum class TimeStep {
  RUNS_ON,  // next can be the frame right after previous in one recording
  BREAKS,   // it cannot
  UNKNOWN,  // the frames do not carry what would tell
};
// Time codes decide where both frames carry different ones: the next one at most a second on (frames a
// capture dropped), past midnight too. Else the recording times, which stand still or move on by one
// second from frame to frame (a time code that stands still, as converters write it, tells nothing).
TimeStep CompareRecordingTimes(const DvRecordingTime& previous, const DvRecordingTime& next);
