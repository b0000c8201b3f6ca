#include "support/CRecordingDevice.h"

#include <algorithm>
#include <cstring>

bool CRecordingDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  bool done = m_Inner->Write(buffer, size, moved, error);
  if (done && moved > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    m_Writes->push_back({m_Position, std::vector<std::uint8_t>(bytes, bytes + moved)});
  }
  return done;
}

COverlayDevice::COverlayDevice(IBlockDevice& base, const std::vector<RecordedWrite>& writes, std::size_t count)
    : m_Base(base), m_Overlay(writes.begin(), writes.begin() + static_cast<long>(std::min(count, writes.size()))) {}

bool COverlayDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  if (!m_Base.Seek(m_Position) || !m_Base.Read(buffer, size, moved, error)) return false;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // Later writes win: apply the overlay in order.
  for (const RecordedWrite& write : m_Overlay) {
    std::uint64_t begin = std::max(write.offset, m_Position);
    std::uint64_t end = std::min(write.offset + write.bytes.size(), m_Position + size);
    if (begin >= end) continue;
    std::memcpy(bytes + (begin - m_Position), write.bytes.data() + (begin - write.offset), end - begin);
  }
  return true;
}

bool COverlayDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  m_Overlay.push_back({m_Position, std::vector<std::uint8_t>(bytes, bytes + size)});
  moved = size;
  error = 0;
  return true;
}
