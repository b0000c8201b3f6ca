/*
 * Compares the cluster runs of occupied slots, each taken as half-open from start to EndOf, with
 * the end computed in 64 bits so that damaged values cannot overflow it.
 */
#include "card/SlotOverlap.h"

namespace {
std::int64_t EndOf(const SlotInfo& slot) { return static_cast<std::int64_t>(slot.start) + slot.length; }
}

std::vector<std::pair<int, int>> FindOverlappingSlots(const std::vector<SlotInfo>& slots) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t a = 0; a < slots.size(); ++a) {
    for (std::size_t b = a + 1; b < slots.size(); ++b) {
      if (slots[a].length == 0 || slots[b].length == 0) continue;
      // Runs 0..9 and 10..14 only touch: 10 < 10 is false, so they are no pair. With the second
      // starting at 9 they share cluster 9.
      if (slots[a].start < EndOf(slots[b]) && slots[b].start < EndOf(slots[a])) {
        pairs.emplace_back(static_cast<int>(a), static_cast<int>(b));
      }
    }
  }
  return pairs;
}

bool IsClusterOfOtherSlot(const std::vector<SlotInfo>& slots, int slot, std::int32_t cluster) {
  for (std::size_t other = 0; other < slots.size(); ++other) {
    if (static_cast<int>(other) == slot || slots[other].length == 0) continue;
    if (cluster >= slots[other].start && cluster < EndOf(slots[other])) return true;
  }
  return false;
}
