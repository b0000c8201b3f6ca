// DecodeClockPicture on any record bytes (short inputs padded with 0xFF, as the card's fill).
#include <cstring>
#include <vector>

#include "codec/ClockDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CPicture picture = [] {
    CPicture made;
    made.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
    return made;
  }();
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES, 0xFF);
  std::memcpy(record.data(), data, std::min<std::size_t>(size, record.size()));
  DecodeClockPicture(picture, record.data());
  return 0;
}
