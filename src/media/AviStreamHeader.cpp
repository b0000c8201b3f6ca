#include "media/AviStreamHeader.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "app/ByteOrder.h"

namespace {
constexpr int MAX_CHUNKS = 4096;  // header lists are short; a file with more is damaged
constexpr std::int64_t CHUNK_HEADER = 8;
constexpr std::int64_t LIST_HEADER = 12;

bool ReadAt(int handle, std::int64_t position, std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(handle, bytes + done, count - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t listType = 0;  // for "LIST" chunks
  std::int64_t start = 0;      // of the chunk header
  std::int64_t end = 0;        // past the chunk and its pad byte
};

// The chunk at position, if it lies wholly inside [position, limit).
std::optional<Chunk> ReadChunk(int handle, std::int64_t position, std::int64_t limit) {
  std::uint8_t bytes[LIST_HEADER] = {};
  if (position + CHUNK_HEADER > limit || !ReadAt(handle, position, bytes, CHUNK_HEADER)) return {};
  Chunk chunk;
  chunk.id = ReadLittle32(bytes);
  chunk.start = position;
  std::int64_t size = ReadLittle32(bytes + 4);
  chunk.end = position + CHUNK_HEADER + size + (size & 1);
  if (position + CHUNK_HEADER + size > limit) return {};
  if (chunk.id == FourCC('L', 'I', 'S', 'T')) {
    if (size < 4 || !ReadAt(handle, position + CHUNK_HEADER, bytes + CHUNK_HEADER, 4)) return {};
    chunk.listType = ReadLittle32(bytes + CHUNK_HEADER);
  }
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
