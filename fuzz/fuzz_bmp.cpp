// LoadBmp on any file.
#include "clock/CPicture.h"
#include "FuzzInput.h"

// An input that gets no in-memory file is skipped; the load's outcome goes unchecked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzFile file(data, size, ".bmp");
  if (!file.IsOpen()) return 0;
  CPicture picture;
  picture.LoadBmp(file.Path());
  return 0;
}
