/*
 * Moves exact byte ranges to and from a block device and judges what comes back. ReadWhole and
 * WriteWhole share one loop that either transfers every byte or fails. A caller keeps HashBytes of
 * what it sent and later passes it to ReadBackMatches, which reads the range again and compares
 * hashes, so the sent bytes need not be kept. IsZeroOnDevice asks the hole cursor first and reads
 * only when that gives no answer.
 */
#include "ops/ReadBack.h"

#include <cstring>

namespace {
constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t Rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }
std::uint64_t Word(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);  // in-memory comparison only: the byte order does not matter
  return word;
}
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) { return Rotate(lane + word * PRIME2, 31) * PRIME1; }

// A transfer may be short, so the loop goes on from done and seeks there again before the next
// part. A call that succeeds but moves nothing counts as a failure, otherwise the loop would never
// end; error can then still be 0.
bool Move(IBlockDevice& device, bool write, std::uint64_t offset, std::uint8_t* buffer, std::size_t size, int& error) {
  std::size_t done = 0;
  error = 0;
  if (!device.Seek(offset)) return false;
  while (done < size) {
    std::size_t moved = 0;
    bool called = write ? device.Write(buffer + done, size - done, moved, error)
                        : device.Read(buffer + done, size - done, moved, error);
    if (!called || moved == 0) return false;
    done += moved;
    if (done < size && !device.Seek(offset + done)) return false;
  }
  return true;
}
}  // namespace

std::uint64_t HashBytes(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t lanes[4] = {PRIME1 + PRIME2, PRIME2, 0, 0 - PRIME1};
  std::size_t i = 0;
  // Whole blocks of 32 bytes feed four lanes of 8 bytes each, the rest goes in byte by byte: 70
  // bytes make two blocks and a tail of 6.
  for (; i + 32 <= size; i += 32) {
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = Round(lanes[lane], Word(bytes + i + 8 * lane));
  }
  std::uint64_t hash = Rotate(lanes[0], 1) + Rotate(lanes[1], 7) + Rotate(lanes[2], 12) + Rotate(lanes[3], 18);
  for (; i < size; ++i) hash = Rotate(hash ^ (bytes[i] * PRIME1), 11) * PRIME2;
  hash ^= size;
  hash ^= hash >> 33;
  hash *= PRIME2;
  hash ^= hash >> 29;
  return hash;
}

bool ReadWhole(IBlockDevice& device, std::uint64_t offset, std::uint8_t* buffer, std::size_t size, int& error) {
  return Move(device, false, offset, buffer, size, error);
}

bool WriteWhole(IBlockDevice& device, std::uint64_t offset, const std::uint8_t* buffer, std::size_t size, int& error) {
  // The shared loop takes one buffer type for both directions; with write set it only hands the
  // bytes to Write.
  return Move(device, true, offset, const_cast<std::uint8_t*>(buffer), size, error);
}

bool ReadBackMatches(IBlockDevice& device, std::uint64_t offset, std::size_t size, std::uint64_t expected,
                     std::vector<std::uint8_t>& buffer, bool& readFailed) {
  int error = 0;
  // The buffer grows but never shrinks here, so the read and the hash go by size and not by
  // buffer.size().
  if (buffer.size() < size) buffer.resize(size);
  readFailed = !ReadWhole(device, offset, buffer.data(), size, error);
  return !readFailed && HashBytes(buffer.data(), size) == expected;
}

bool IsAllZero(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    if (Word(bytes + i) != 0) return false;
  }
  for (; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

bool CHoleCursor::IsHole(std::uint64_t offset, std::uint64_t size) {
  // Asks the device only outside the remembered hole. If a query at 1000 gave 9000, then 5000 to
  // 6000 is a hole without asking, and 8500 to 9500 is not, because data begins at 9000. At the
  // start both ends are 0, so the first call asks.
  if (offset < m_From || offset >= m_Data) {
    m_From = offset;
    m_Data = m_Device->NextDataOffset(offset);
  }
  return m_Data >= offset + size;
}

bool IsZeroOnDevice(CHoleCursor& holes, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& buffer,
                    bool& readFailed) {
  readFailed = false;
  if (holes.IsHole(offset, size)) return true;
  int error = 0;
  if (buffer.size() < size) buffer.resize(size);
  readFailed = !ReadWhole(holes.Device(), offset, buffer.data(), size, error);
  return !readFailed && IsAllZero(buffer.data(), size);
}
