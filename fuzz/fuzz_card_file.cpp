// Card files: any bytes through the whole reader (header and part table, directory, clock map, the
// check of every part, then every chunk a restore would take from it). Inputs ending in an odd byte
// get their table checksum made right first, so that changed tables reach the checks behind it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzFiles.h"
#include "app/ByteOrder.h"
#include "app/Crc32.h"
#include "ops/CardSource.h"

namespace {
void FixTableChecksum(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < CARD_FILE_HEADER_SIZE) return;
  std::size_t count = std::min<std::size_t>(ReadLittle32(bytes.data() + 12), CARD_FILE_MAX_PARTS);
  std::size_t table = std::min(bytes.size(), CardFileTableSize(count));
  const std::uint8_t zero[4] = {};
  std::uint32_t crc = Crc32(bytes.data(), 24);
  crc = Crc32(zero, 4, crc);
  crc = Crc32(bytes.data() + 28, table - 28, crc);
  WriteLittle32(bytes.data() + 24, crc);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (size > 0 && (data[size - 1] & 1)) FixTableChecksum(bytes);
  CFuzzFiles files;
  files.Put("input.card", bytes.data(), bytes.size());
  CCardFileSource source(files);
  if (source.Open("input.card") != CardFileOpen::OK) return 0;
  bool stopped = false;
  if (!source.CheckParts(nullptr, stopped)) return 0;
  CopyChunk chunk;
  while (source.Next(chunk)) {
  }
  return 0;
}
