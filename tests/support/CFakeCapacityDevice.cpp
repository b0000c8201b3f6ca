/*
 * Sorts each transfer by where it ends: up to m_RealBytes it goes to the inner device, beyond that
 * a write is kept only in m_Cache. Reads try the cache first, and DropCache empties it, after
 * which the lost ranges read as zeros.
 */
#include "support/CFakeCapacityDevice.h"

#include <cstring>

bool CFakeCapacityDevice::Seek(std::uint64_t offset) {
  m_Position = offset;
  return m_Inner->Seek(offset);
}

bool CFakeCapacityDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  auto cached = m_Cache.find(m_Position);
  // A hit needs the same offset and size as the write: 4096 bytes written at once are not found by
  // a 2048-byte read.
  if (cached != m_Cache.end() && cached->second.size() == size) {
    std::memcpy(buffer, cached->second.data(), size);
    moved = size;
    error = 0;
  } else if (m_Position + size > m_RealBytes) {
    // Past the real end the card answers with whatever its controller makes up: zeros here.
    std::memset(buffer, 0, size);
    moved = size;
    error = 0;
  } else if (!m_Inner->Read(buffer, size, moved, error)) {
    return false;
  }
  m_Position += moved;
  return true;
}

bool CFakeCapacityDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  // A write that crosses the limit is lost whole. With m_RealBytes at 1000, 512 bytes at offset
  // 512 end at 1024, so none reach the inner device.
  if (m_Position + size > m_RealBytes) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    m_Cache[m_Position].assign(bytes, bytes + size);
    moved = size;
    error = 0;
    m_Position += size;
    return true;
  }
  bool done = m_Inner->Write(buffer, size, moved, error);
  m_Position += moved;
  return done;
}

bool CFakeCapacityDevice::DropCache() {
  m_Cache.clear();
  return m_Inner->DropCache();
}
