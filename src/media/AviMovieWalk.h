// Stream 0's chunks found by walking the "movi" lists of an AVI file: the frame list of a capture whose
// index is missing, cut off or damaged.
#pragma once
#include <cstdint>
#include <vector>

struct FrameChunk {
  std::int64_t position;  // of the chunk header; the data follows 8 bytes later
  std::int64_t size;
};

// handle: an open file of length bytes. Every "00xx" chunk of the "movi" list of the first RIFF and
// of each "AVIX" RIFF after it (OpenDML), descending into "rec " lists, in file order. A chunk that
// runs past the end of the file, or past its list, ends the walk of that list.
std::vector<FrameChunk> WalkStreamZeroChunks(int handle, std::int64_t length);
