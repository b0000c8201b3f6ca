// Listed clips that share clusters: a damaged directory can list them, and nothing may then be
// written over either one.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "card/CDisk.h"

// Pairs of occupied slots (lower slot first, in slot order) whose cluster runs intersect.
std::vector<std::pair<int, int>> FindOverlappingSlots(const std::vector<SlotInfo>& slots);
// True when cluster lies in the run of an occupied slot other than slot.
bool IsClusterOfOtherSlot(const std::vector<SlotInfo>& slots, int slot, std::int32_t cluster);
