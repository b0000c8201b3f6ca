// The clock picture encoder written step by step from the record format: direct DCT, a table
// search per code, bit-by-bit output. Slow; the fast encoder must give the very same bytes.
#pragma once
#include <cstdint>

#include "clock/CPicture.h"
#include "codec/ClockRecord.h"

// Same contract as EncodeClockPicture.
int EncodeClockPictureReference(const CPicture& picture, std::uint8_t* record, int limit = MAX_CHUNKS);
