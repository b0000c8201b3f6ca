// The stream type ("vids", "auds", "iavs", ...) of the first "strh" of an AVI file, read directly: the
// surest test of what stream 0 carries.
#pragma once
#include <cstdint>
#include <optional>

#include "media/RiffChunks.h"


// handle: an open file of length bytes. Empty when the file is not a RIFF "AVI " file with a stream
// header inside its "hdrl" list.
std::optional<std::uint32_t> ReadFirstStreamType(int handle, std::int64_t length);
