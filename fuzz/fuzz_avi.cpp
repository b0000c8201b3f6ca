// CDvSource's AVI mode on any file: open, then read a few frames by index.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "media/CAviReader.h"
#include "video/DvFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzFile file(data, size, ".avi");
  if (!file.IsOpen()) return 0;
  CAviReader reader;
  if (reader.Open(file.Path()) != 0) return 0;
  static std::vector<std::uint8_t> frame(FRAME_SIZE);
  std::int32_t count = reader.GetFrameCount();
  for (std::int32_t index : {0, count / 2, count - 1, count}) reader.ReadFrame(index, frame.data());
  return 0;
}
