/*
 * Reads chunk headers at explicit offsets and works out where each chunk ends, so a caller can
 * step from one to the next. The file offset of the handle is neither used nor moved.
 */
#include "media/RiffChunks.h"

#include <cerrno>
#include <unistd.h>

#include "app/ByteOrder.h"

bool ReadAt(int handle, std::int64_t position, std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(handle, bytes + done, count - done, static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the file: a partly filled buffer counts as failure.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<Chunk> ReadChunkHeader(int handle, std::int64_t position, std::int64_t limit) {
  std::uint8_t bytes[LIST_HEADER] = {};
  if (position < 0 || position + CHUNK_HEADER > limit || !ReadAt(handle, position, bytes, CHUNK_HEADER)) return {};
  Chunk chunk;
  chunk.id = ReadLittle32(bytes);
  chunk.start = position;
  chunk.size = ReadLittle32(bytes + 4);
  // Bodies are padded to even length: size 5 at position 100 ends at 100 + 8 + 5 + 1 = 114.
  chunk.end = position + CHUNK_HEADER + chunk.size + (chunk.size & 1);
  if (chunk.id == FourCC('L', 'I', 'S', 'T') || chunk.id == FourCC('R', 'I', 'F', 'F')) {
    // The list type is the first 4 bytes of the body, so a smaller list cannot hold one.
    if (chunk.size < 4 || position + LIST_HEADER > limit || !ReadAt(handle, position + CHUNK_HEADER, bytes + CHUNK_HEADER, 4)) {
      return {};
    }
    chunk.listType = ReadLittle32(bytes + CHUNK_HEADER);
  }
  return chunk;
}
