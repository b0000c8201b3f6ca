/*
 * Turns a source card's slot table into a compacted one for the copy. MakeCopyPlan first refuses
 * clips outside the card, then clips that share clusters, and only then has MakeCompactedPlan
 * assign new starts; plan is left untouched when a problem is returned.
 */
#include "card/CopyPlan.h"

#include "card/Directory.h"
#include "card/SlotOverlap.h"

PlanProblem MakeCopyPlan(const std::vector<SlotInfo>& slots, std::int32_t totalClusters, CardCopyPlan& plan,
                         int& badSlot, int& otherSlot) {
  badSlot = otherSlot = -1;
  if (slots.size() != SLOT_COUNT) return PlanProblem::OUTSIDE_CARD;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotInfo& info = slots[static_cast<std::size_t>(slot)];
    if (info.length == 0) continue;
    // The sum is taken in 64 bits because a damaged start plus length can exceed the 32-bit range.
    if (info.length < 0 || info.start < 0 || static_cast<std::int64_t>(info.start) + info.length > totalClusters) {
      badSlot = slot;
      return PlanProblem::OUTSIDE_CARD;
    }
  }
  std::vector<std::pair<int, int>> overlaps = FindOverlappingSlots(slots);
  if (!overlaps.empty()) {
    badSlot = overlaps.front().first;
    otherSlot = overlaps.front().second;
    return PlanProblem::OVERLAP;
  }
  plan = MakeCompactedPlan(slots);
  return PlanProblem::NONE;
}

CardCopyPlan MakeCompactedPlan(const std::vector<SlotInfo>& slots) {
  CardCopyPlan plan;
  plan.slotTable.assign(SLOT_COUNT, SlotInfo{});
  plan.sourceStarts.assign(SLOT_COUNT, 0);
  // Lengths 10, 0 and 5 give starts 0 and 10 for the first and third slots, and needClusters 15.
  // After MakeCopyPlan's checks the sum cannot exceed totalClusters, since the runs are disjoint
  // and inside the card.
  std::int32_t start = 0;
  for (int slot = 0; slot < SLOT_COUNT && slot < static_cast<int>(slots.size()); ++slot) {
    const SlotInfo& info = slots[static_cast<std::size_t>(slot)];
    if (info.length <= 0) continue;
    SlotInfo& placed = plan.slotTable[static_cast<std::size_t>(slot)];
    placed.length = info.length;
    placed.loop = info.loop;
    placed.start = start;
    plan.sourceStarts[static_cast<std::size_t>(slot)] = info.start;
    start += info.length;
  }
  plan.needClusters = start;
  return plan;
}

void EncodePlanDirectory(const CardCopyPlan& plan, std::uint8_t* sector) { EncodeDirectory(plan.slotTable, sector); }

void EncodeEmptyDirectory(std::uint8_t* sector) { EncodeDirectory(std::vector<SlotInfo>(SLOT_COUNT), sector); }
