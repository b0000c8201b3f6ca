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
// Where a device's next data lies, remembered so that a long run of holes (an empty clock area of an
// image) costs one query of the file system and not one per chunk. Forget after writing to the device.
class CHoleCursor {
public:
  explicit CHoleCursor(IBlockDevice* device) : m_Device(device) {}  // device: not null when asked
  IBlockDevice& Device() { return *m_Device; }
  // True when nothing was ever written to [offset, offset + size).
  bool IsHole(std::uint64_t offset, std::uint64_t size);
  void Forget() { m_From = m_Data = 0; }

private:
  IBlockDevice* m_Device;
  std::uint64_t m_From = 0, m_Data = 0;  // a hole from m_From up to m_Data
};

// True when the size bytes at offset are all zero (an unwritten hole answers without a read).
bool IsZeroOnDevice(CHoleCursor& holes, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& buffer,
                    bool& readFailed);
bool IsAllZero(const std::uint8_t* bytes, std::size_t size);
