#include "ops/ChunkQueue.h"

#include <algorithm>
#include <limits>

namespace {
constexpr std::uint64_t GONE = std::numeric_limits<std::uint64_t>::max();
}

CChunkQueue::CChunkQueue(int consumers, std::size_t capacity)
    : m_Next(static_cast<std::size_t>(consumers), 0), m_Capacity(std::max<std::size_t>(capacity, 1)) {}

std::shared_ptr<CopyChunk> CChunkQueue::GetEmpty() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Spare.empty()) return std::make_shared<CopyChunk>();
  std::shared_ptr<CopyChunk> chunk = std::move(m_Spare.back());
  m_Spare.pop_back();
  return chunk;
}

bool CChunkQueue::TryPublish(std::shared_ptr<CopyChunk>& chunk, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (!m_Changed.wait_for(lock, wait, [this] { return m_Items.size() < m_Capacity || m_Cancelled; })) return false;
  if (m_Cancelled) return true;  // nobody takes it any more
  m_Items.push_back(std::move(chunk));
  Trim();  // with every consumer gone the chunk is spent at once
  m_Changed.notify_all();
  return true;
}

void CChunkQueue::Close() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Closed = true;
  m_Changed.notify_all();
}

void CChunkQueue::Cancel() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Cancelled = true;
  m_Changed.notify_all();
}

bool CChunkQueue::IsCancelled() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Cancelled;
}

std::shared_ptr<const CopyChunk> CChunkQueue::Take(int consumer) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  std::uint64_t& next = m_Next[static_cast<std::size_t>(consumer)];
  if (next == GONE) return nullptr;
  // Everything before next is spent for this consumer.
  Trim();
  m_Changed.notify_all();
  m_Changed.wait(lock, [&] { return m_Cancelled || next < m_Base + m_Items.size() || m_Closed; });
  if (m_Cancelled || next >= m_Base + m_Items.size()) return nullptr;
  std::shared_ptr<const CopyChunk> chunk = m_Items[static_cast<std::size_t>(next - m_Base)];
  ++next;
  return chunk;
}

void CChunkQueue::Leave(int consumer) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Next[static_cast<std::size_t>(consumer)] = GONE;
  Trim();
  m_Changed.notify_all();
}

// Chunks every consumer has moved past go back to the spares. A consumer is past chunk s once it
// asks for the one after it, so the chunk it is still working on is never reused.
void CChunkQueue::Trim() {
  std::uint64_t lowest = GONE;
  for (std::uint64_t next : m_Next) {
    if (next != GONE) lowest = std::min(lowest, next == 0 ? 0 : next - 1);
  }
  while (!m_Items.empty() && m_Base < lowest) {
    m_Spare.push_back(std::move(m_Items.front()));
    m_Items.pop_front();
    ++m_Base;
  }
}

bool CChunkQueue::HasConsumers() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (std::uint64_t next : m_Next) {
    if (next != GONE) return true;
  }
  return false;
}
