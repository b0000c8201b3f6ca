/*
 * Rebuilds stream 0's frame list from the chunk structure alone, in three levels: the RIFF chunks
 * of the file, the "movi" lists inside them, and the data chunks inside those. All levels append
 * to one vector, so the frames found before a damaged place are still returned.
 */
#include "media/AviMovieWalk.h"

#include <algorithm>

#include "media/RiffChunks.h"

namespace {
constexpr std::uint32_t LIST_ID = FourCC('L', 'I', 'S', 'T');
constexpr std::uint32_t RIFF_ID = FourCC('R', 'I', 'F', 'F');

// Compares only the first two characters, so "00dc" and "00wb" both match.
bool IsStreamZeroChunk(std::uint32_t id) { return (id & 0xFFFF) == FourCC('0', '0', 0, 0); }

// The chunks of stream 0 inside [from, limit). Lists are clamped to limit: a capture cut short keeps
// the chunks it still holds.
void WalkList(int handle, std::int64_t from, std::int64_t limit, int depth, std::vector<FrameChunk>& frames) {
  for (std::int64_t position = from; position < limit;) {
    std::optional<Chunk> chunk = ReadChunkHeader(handle, position, limit);
    if (!chunk) return;
    if (chunk->id == LIST_ID) {
      // The depth test allows one level of "rec " lists; one nested in another is stepped over,
      // which bounds the recursion.
      if (chunk->listType == FourCC('r', 'e', 'c', ' ') && depth == 0) {
        WalkList(handle, chunk->start + LIST_HEADER, std::min(chunk->end, limit), depth + 1, frames);
      }
    } else if (chunk->start + CHUNK_HEADER + chunk->size > limit) {
      // The whole chunk must fit: with limit 1000, a chunk at 900 with 100 data bytes would end at
      // 1008 and is left out.
      return;
    } else if (IsStreamZeroChunk(chunk->id)) {
      frames.push_back({chunk->start, chunk->size});
    }
    position = chunk->end;
  }
}

// The "movi" lists directly inside the RIFF chunk that spans [from, limit).
void WalkRiff(int handle, std::int64_t from, std::int64_t limit, std::vector<FrameChunk>& frames) {
  for (std::int64_t position = from; position < limit;) {
    std::optional<Chunk> chunk = ReadChunkHeader(handle, position, limit);
    if (!chunk) return;
    if (chunk->id == LIST_ID && chunk->listType == FourCC('m', 'o', 'v', 'i')) {
      WalkList(handle, chunk->start + LIST_HEADER, std::min(chunk->end, limit), 0, frames);
    }
    position = chunk->end;
  }
}
}  // namespace

std::vector<FrameChunk> WalkStreamZeroChunks(int handle, std::int64_t length) {
  std::vector<FrameChunk> frames;
  for (std::int64_t position = 0; position < length;) {
    std::optional<Chunk> riff = ReadChunkHeader(handle, position, length);
    if (!riff || riff->id != RIFF_ID) break;
    bool first = position == 0;
    // The type must suit the place: "AVI " at position 0, "AVIX" after it. A RIFF of another type
    // is skipped and the walk goes on behind it.
    if ((first && riff->listType == FourCC('A', 'V', 'I', ' ')) || (!first && riff->listType == FourCC('A', 'V', 'I', 'X'))) {
      WalkRiff(handle, riff->start + LIST_HEADER, std::min(riff->end, length), frames);
    }
    position = riff->end;
  }
  return frames;
}
