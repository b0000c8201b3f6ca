// LoadTga on any file.
#include "clock/CPicture.h"
#include "FuzzFiles.h"

// Puts the input under the name LoadTga reads; returns 0 however loading ends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzFiles files;
  files.Put("input.tga", data, size);
  CPicture picture;
  picture.LoadTga(files, "input.tga");
  return 0;
}
