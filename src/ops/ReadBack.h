// Read-back checks of what a copy wrote: a fast hash of the bytes sent, compared with the hash of the
// bytes the device returns once its cache has been dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "card/IBlockDevice.h"

// A 64-bit hash for comparing two copies of the same bytes in memory (not a stored format).
std::uint64_t HashBytes(const std::uint8_t* bytes, std::size_t size);
// Reads exactly size bytes at offset; false on a failed or short transfer (error: the system's code).
bool ReadWhole(IBlockDevice& device, std::uint64_t offset, std::uint8_t* buffer, std::size_t size, int& error);
bool WriteWhole(IBlockDevice& device, std::uint64_t offset, const std::uint8_t* buffer, std::size_t size, int& error);
// True when the device holds bytes hashing to expected at offset; readFailed tells a failed read from
// a mismatch. buffer: scratch of at least size bytes.
bool ReadBackMatches(IBlockDevice& device, std::uint64_t offset, std::size_t size, std::uint64_t expected,
                     std::vector<std::uint8_t>& buffer, bool& readFailed);
// True when the size bytes at offset are all zero (an unwritten hole answers without a read).
bool IsZeroOnDevice(IBlockDevice& device, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& buffer,
                    bool& readFailed);
bool IsAllZero(const std::uint8_t* bytes, std::size_t size);
