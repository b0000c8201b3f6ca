/*
 * Read and Write share Transfer, which cuts a request at multiples of m_RealBytes and seeks the
 * inner device before each piece. m_RealBytes must not be 0, since offsets are taken modulo it.
 */
#include "support/CWrappingDevice.h"

#include <algorithm>

bool CWrappingDevice::Transfer(bool write, std::uint8_t* bytes, std::size_t size, std::size_t& moved, int& error) {
  moved = 0;
  error = 0;
  while (moved < size) {
    std::uint64_t at = (m_Position + moved) % m_RealBytes;
    // With m_RealBytes 1000, position 900 and size 300, this moves 100 bytes at 900, then 200 at
    // 0.
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - moved, m_RealBytes - at));
    std::size_t done = 0;
    if (!m_Inner->Seek(at)) return false;
    bool called = write ? m_Inner->Write(bytes + moved, piece, done, error) : m_Inner->Read(bytes + moved, piece, done, error);
    moved += done;
    if (!called || done != piece) break;
  }
  m_Position += moved;
  // A short transfer with error 0 still returns true, so callers must check moved.
  return moved == size || error == 0;
}

bool CWrappingDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  return Transfer(false, static_cast<std::uint8_t*>(buffer), size, moved, error);
}

bool CWrappingDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  return Transfer(true, static_cast<std::uint8_t*>(const_cast<void*>(buffer)), size, moved, error);
}
