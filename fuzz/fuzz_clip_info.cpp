// The clip info trailer: any 88 bytes read, written back, read again to the same fields.
#include <cstdlib>
#include <cstring>

#include "card/ClipInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[CLIP_INFO_SIZE] = {};
  std::memcpy(bytes, data, std::min(size, CLIP_INFO_SIZE));
  ClipInfo info = ReadClipInfoBytes(bytes);
  std::string name = info.GetName();
  if (name.size() >= CLIP_NAME_BYTES) std::abort();
  std::uint8_t written[CLIP_INFO_SIZE];
  WriteClipInfo(info, written);
  ClipInfo again = ReadClipInfoBytes(written);
  if (again.GetName() != name || again.year != info.year || again.day != info.day) std::abort();
  return 0;
}
