// The stream type ("vids", "auds", "iavs", ...) of the first "strh" of an AVI file, read directly: the
// surest test of what stream 0 carries.
#pragma once
#include <cstdint>
#include <optional>

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
         (static_cast<std::uint8_t>(c) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// handle: an open file of length bytes. Empty when the file is not a RIFF "AVI " file with a stream
// header inside its "hdrl" list.
std::optional<std::uint32_t> ReadFirstStreamType(int handle, std::int64_t length);
