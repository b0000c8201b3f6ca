// Hands each chunk a copy reads to every target thread, in order, with a bounded number in flight:
// the source is read once however many targets there are, and a slow target holds the reader back
// instead of letting memory grow. Spent chunks come back for reuse.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ops/CopyChunk.h"

class CChunkQueue {
public:
  CChunkQueue(int consumers, std::size_t capacity);

  // A chunk to fill: a spent one when there is one, else a new one.
  std::shared_ptr<CopyChunk> GetEmpty();
  // Publishes chunk when there is room within wait; false (chunk kept) when there is none yet.
  bool TryPublish(std::shared_ptr<CopyChunk>& chunk, std::chrono::milliseconds wait);
  // No more chunks: consumers get the ones published, then null.
  void Close();
  // Abort: consumers get null at once.
  void Cancel();
  // Consumer's next chunk, or null at the end. The chunk it returned before is spent for this consumer.
  std::shared_ptr<const CopyChunk> Take(int consumer);
  // The consumer takes nothing more (it failed or finished).
  void Leave(int consumer);
  bool IsCancelled();
  // Some consumer still takes chunks (when all have failed, reading on is pointless).
  bool HasConsumers();

private:
  void Trim();

  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::deque<std::shared_ptr<CopyChunk>> m_Items;  // sequence numbers m_Base ..
  std::uint64_t m_Base = 0;
  std::vector<std::uint64_t> m_Next;  // per consumer: the next sequence number it takes
  std::vector<std::shared_ptr<CopyChunk>> m_Spare;
  std::size_t m_Capacity;
  bool m_Closed = false;
  bool m_Cancelled = false;
};
