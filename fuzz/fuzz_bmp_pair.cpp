// LoadBmpPair: the first half of the input is the picture, the second its "_W" companion.
#include "clock/CPicture.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t half = size / 2;
  CFuzzFiles files;
  files.Put("/fuzz/clock.bmp", data, half);
  files.Put("/fuzz/clock_W.bmp", data + half, size - half);
  CPicture picture;
  picture.LoadBmpPair(files, "/fuzz/clock.bmp");
  return 0;
}
