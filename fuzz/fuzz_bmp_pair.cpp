// LoadBmpPair: the first half of the input is the picture, the second its "_W" companion.
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "clock/CPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vintrel-fuzz-pair-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  std::size_t half = size / 2;
  std::ofstream(folder + "/clock.bmp", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(half));
  std::ofstream(folder + "/clock_W.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(data + half), static_cast<long>(size - half));
  CPicture picture;
  picture.LoadBmpPair(folder + "/clock.bmp");
  return 0;
}
