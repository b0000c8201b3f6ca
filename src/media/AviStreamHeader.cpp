#include "media/AviStreamHeader.h"

#include <algorithm>

#include "app/ByteOrder.h"
#include "media/RiffChunks.h"

namespace {
constexpr int MAX_CHUNKS = 4096;  // header lists are short; a file with more is damaged

// The chunk at position, if it lies wholly inside [position, limit).
std::optional<Chunk> ReadChunk(int handle, std::int64_t position, std::int64_t limit) {
  std::optional<Chunk> chunk = ReadChunkHeader(handle, position, limit);
  if (!chunk || position + CHUNK_HEADER + chunk->size > limit) return {};
  return chunk;
}

// First chunk with id inside [from, limit), looking into lists of type descend.
std::optional<Chunk> FindChunk(int handle, std::int64_t from, std::int64_t limit, std::uint32_t id,
                               std::uint32_t descend, int& budget) {
  for (std::int64_t position = from; position < limit && budget-- > 0;) {
    std::optional<Chunk> chunk = ReadChunk(handle, position, limit);
    if (!chunk) return {};
    if (chunk->id == id) return chunk;
    if (chunk->listType == descend && chunk->listType != 0) {
      std::optional<Chunk> inner = FindChunk(handle, chunk->start + LIST_HEADER, chunk->end, id, 0, budget);
      if (inner) return inner;
    }
    position = chunk->end;
  }
  return {};
}
}  // namespace

std::optional<std::uint32_t> ReadFirstStreamType(int handle, std::int64_t length) {
  std::uint8_t riff[LIST_HEADER];
  if (length < LIST_HEADER || !ReadAt(handle, 0, riff, LIST_HEADER)) return {};
  if (ReadLittle32(riff) != FourCC('R', 'I', 'F', 'F') || ReadLittle32(riff + 8) != FourCC('A', 'V', 'I', ' ')) {
    return {};
  }
  // A RIFF size beyond the file (a file cut short) still has its header at the front.
  std::int64_t end = std::min<std::int64_t>(length, CHUNK_HEADER + ReadLittle32(riff + 4));
  int budget = MAX_CHUNKS;
  std::optional<Chunk> headers = FindChunk(handle, LIST_HEADER, end, FourCC('L', 'I', 'S', 'T'), 0, budget);
  if (!headers || headers->listType != FourCC('h', 'd', 'r', 'l')) return {};
  std::optional<Chunk> streamHeader =
      FindChunk(handle, headers->start + LIST_HEADER, std::min(headers->end, end), FourCC('s', 't', 'r', 'h'),
                FourCC('s', 't', 'r', 'l'), budget);
  std::uint8_t type[4];
  if (!streamHeader || streamHeader->end - streamHeader->start < CHUNK_HEADER + 4 ||
      !ReadAt(handle, streamHeader->start + CHUNK_HEADER, type, 4)) {
    return {};
  }
  return ReadLittle32(type);
}
