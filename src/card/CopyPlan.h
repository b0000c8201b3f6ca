// Where a whole-card copy puts each clip: the source's used slots placed from cluster 0 in slot order,
// so a card with fragmented free space or of another size takes them as long as they fit. Built from a
// directory that nothing has checked for overlaps or runs past the card's end.
#pragma once
#include <cstdint>
#include <vector>

#include "card/CDisk.h"

struct CardCopyPlan {
  std::vector<SlotInfo> slotTable;         // the copy's slot table: compacted starts, source loop flags
  std::vector<std::int32_t> sourceStarts;  // per slot: the first cluster on the source card
  std::int64_t needClusters = 0;           // clusters the clips take together
};

enum class PlanProblem { NONE, OUTSIDE_CARD, OVERLAP };

// From a card's slot table of totalClusters clusters. On OUTSIDE_CARD badSlot names the slot running
// past the end; on OVERLAP badSlot and otherSlot share clusters.
PlanProblem MakeCopyPlan(const std::vector<SlotInfo>& slots, std::int32_t totalClusters, CardCopyPlan& plan,
                         int& badSlot, int& otherSlot);
// A plan for slots whose starts are already compacted (a card file's directory).
CardCopyPlan MakeCompactedPlan(const std::vector<SlotInfo>& slots);
// The directory sector of a plan's slot table, and of a card without clips.
void EncodePlanDirectory(const CardCopyPlan& plan, std::uint8_t* sector);
void EncodeEmptyDirectory(std::uint8_t* sector);
