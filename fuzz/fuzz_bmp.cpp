// LoadBmp on any file.
#include "clock/CPicture.h"
#include "FuzzFiles.h"

// Each run stores its input under the one name LoadBmp is then given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzFiles files;
  files.Put("input.bmp", data, size);
  CPicture picture;
  picture.LoadBmp(files, "input.bmp");
  return 0;
}
