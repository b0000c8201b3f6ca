/*
 * Folds a byte stream into eight lanes, one 64-byte stripe at a time, and boils the lanes down to
 * text on request. Add keeps bytes short of a stripe until a later call completes it, so the
 * result does not depend on how the stream was cut into calls. Text works on copies, so adding may
 * go on after it.
 */
#include "app/CContentHash.h"

#include <algorithm>
#include <cstring>

#include "app/ByteOrder.h"

namespace {
constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t PRIME3 = 0x165667B19E3779F9ull;
constexpr std::size_t HEX_DIGITS = 32;

std::uint64_t Rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }
std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) { return Rotate(lane + word * PRIME2, 31) * PRIME1; }
// Both multipliers are odd and each xor-shift can be undone, so different inputs never give the
// same output.
std::uint64_t Avalanche(std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= PRIME2;
  hash ^= hash >> 29;
  hash *= PRIME3;
  hash ^= hash >> 32;
  return hash;
}
}  // namespace

CContentHash::CContentHash() {
  // Each lane starts apart from the others, so two halves of the result come from different states.
  for (std::size_t i = 0; i < m_Lanes.size(); ++i) m_Lanes[i] = PRIME1 * (i + 1) + PRIME2;
}

void CContentHash::Round(const std::uint8_t* stripe) {
  for (std::size_t i = 0; i < m_Lanes.size(); ++i) m_Lanes[i] = Mix(m_Lanes[i], ReadLittle64(stripe + 8 * i));
}

void CContentHash::Add(const std::uint8_t* bytes, std::size_t size) {
  m_Length += size;
  if (m_PendingSize > 0) {
    // With 10 bytes pending and 100 added, 54 complete the stripe and the other 46 become pending.
    std::size_t take = std::min(size, STRIPE - m_PendingSize);
    std::memcpy(m_Pending.data() + m_PendingSize, bytes, take);
    m_PendingSize += take;
    bytes += take;
    size -= take;
    // Going on with a partial stripe would hash it too early and reset the pending count.
    if (m_PendingSize < STRIPE) return;
    Round(m_Pending.data());
    m_PendingSize = 0;
  }
  for (; size >= STRIPE; bytes += STRIPE, size -= STRIPE) Round(bytes);
  std::memcpy(m_Pending.data(), bytes, size);
  m_PendingSize = size;
}

std::string CContentHash::Text() const {
  std::array<std::uint64_t, 8> lanes = m_Lanes;
  // The tail: one more round over the pending bytes, zero-padded (the length below tells the padding apart).
  std::array<std::uint8_t, STRIPE> tail{};
  std::memcpy(tail.data(), m_Pending.data(), m_PendingSize);
  for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = Mix(lanes[i], ReadLittle64(tail.data() + 8 * i));
  std::uint64_t halves[2];
  for (int half = 0; half < 2; ++half) {
    std::uint64_t hash = m_Length * PRIME3 + static_cast<std::uint64_t>(half);
    // Half 0 folds lanes 0 to 3, half 1 lanes 4 to 7.
    for (int i = 0; i < 4; ++i) hash = Mix(hash ^ lanes[static_cast<std::size_t>(half * 4 + i)], PRIME3) + PRIME1;
    halves[half] = Avalanche(hash);
  }
  static const char DIGITS[] = "0123456789abcdef";
  std::string text(HEX_DIGITS, '0');
  for (std::size_t i = 0; i < HEX_DIGITS; ++i) {
    std::uint64_t word = halves[i / 16];
    // Highest four bits first: digit 0 shifts by 60, digit 15 by 0, and digit 16 starts the second
    // half at 60 again.
    text[i] = DIGITS[(word >> (60 - 4 * (i % 16))) & 0xF];
  }
  return text;
}

bool IsFingerprintText(const std::string& text) {
  if (text.size() != HEX_DIGITS) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
