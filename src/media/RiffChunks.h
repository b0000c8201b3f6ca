// Reading RIFF chunk headers from an open file with positioned reads, for the AVI readers.
#pragma once
#include <cstdint>
#include <optional>

constexpr std::int64_t CHUNK_HEADER = 8;
constexpr std::int64_t LIST_HEADER = 12;

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
         (static_cast<std::uint8_t>(c) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t listType = 0;  // for "LIST" and "RIFF" chunks
  std::int64_t start = 0;      // of the chunk header
  std::int64_t size = 0;       // as the header says
  std::int64_t end = 0;        // past the chunk and its pad byte, as the header says
};

// All count bytes at position, or false.
bool ReadAt(int handle, std::int64_t position, std::uint8_t* bytes, std::size_t count);
// The chunk header at position (and the list type of a list), if the header itself lies inside
// [position, limit); the chunk's body may run past limit.
std::optional<Chunk> ReadChunkHeader(int handle, std::int64_t position, std::int64_t limit);
