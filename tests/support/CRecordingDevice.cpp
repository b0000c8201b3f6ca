/*
 * Logs the writes that succeed while an operation runs, then rebuilds a card state from the start
 * of that log by patching what is read from the base. Neither class moves m_Position in Read or
 * Write, so recorded offsets and overlay reads are right only when a Seek comes before each
 * transfer.
 */
#include "support/CRecordingDevice.h"

#include <algorithm>
#include <cstring>

bool CRecordingDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  bool done = m_Inner->Write(buffer, size, moved, error);
  // Only the bytes the inner device reports as moved are kept, so a short write is replayed short.
  if (done && moved > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    m_Writes->push_back({m_Position, std::vector<std::uint8_t>(bytes, bytes + moved), *m_Flushes});
  }
  return done;
}

bool CRecordingDevice::Flush() {
  bool done = m_Inner->Flush();
  if (done) ++*m_Flushes;
  return done;
}

COverlayDevice::COverlayDevice(IBlockDevice& base, const std::vector<RecordedWrite>& writes, std::size_t count)
    : m_Base(base), m_Recorded(writes), m_Count(std::min(count, writes.size())) {}

namespace {
// Copies the overlap of one write and one read. A 50-byte write at 100 under a read of 100 bytes
// at 120 gives begin 120 and end 150: 30 bytes, from index 20 of the write to index 0 of the
// buffer.
void LayOver(const RecordedWrite& write, std::uint64_t position, std::size_t size, std::uint8_t* bytes) {
  std::uint64_t begin = std::max(write.offset, position);
  std::uint64_t end = std::min(write.offset + write.bytes.size(), position + size);
  if (begin >= end) return;
  std::memcpy(bytes + (begin - position), write.bytes.data() + (begin - write.offset), end - begin);
}
}  // namespace

bool COverlayDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  if (!m_Base.Seek(m_Position) || !m_Base.Read(buffer, size, moved, error)) return false;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // Later writes win: apply the overlay in order.
  for (std::size_t i = 0; i < m_Count; ++i) LayOver(m_Recorded[i], m_Position, size, bytes);
  // The overlay's own writes come last because they were made on top of the recorded ones.
  for (const RecordedWrite& write : m_Own) LayOver(write, m_Position, size, bytes);
  return true;
}

bool COverlayDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  m_Own.push_back({m_Position, std::vector<std::uint8_t>(bytes, bytes + size)});
  moved = size;
  error = 0;
  return true;
}
