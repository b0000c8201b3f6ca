// The clock picture decoder: turns a clock record back into a picture with colour and transparency.
#pragma once
#include <cstdint>

#include "clock/CPicture.h"
#include "codec/ClockRecord.h"

// Replaces the contents of picture (which keeps its size, normally 720 x 576) by the macroblocks coded in
// record (20480 bytes); everything else is clear. Takes any bytes: it stops quietly at the first thing
// it does not understand, keeping what it has drawn, and never reads outside the record's chunks.
void DecodeClockPicture(CPicture& picture, const std::uint8_t* record, int limit = MAX_CHUNKS);
