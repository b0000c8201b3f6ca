// Where a new clip goes: the run list of the occupied slots, sorted by position, the first gap that
// fits, and the moves that compact the card towards cluster 0. Pure planning, no card access.
#pragma once
#include <cstdint>
#include <vector>

#include "card/CDisk.h"

constexpr int END_MARKER_SLOT = -1;

struct ClipRun {
  std::int32_t start = 0;   // first cluster
  std::int32_t length = 0;  // clusters
  int slot = END_MARKER_SLOT;
};

// One entry per occupied slot, in slot order.
std::vector<ClipRun> BuildRunList(const std::vector<SlotInfo>& slots);
// Ascending start by selection (the first of equal starts is taken first), as the placement logs it.
void SortRuns(std::vector<ClipRun>& runs);
// Appends the end marker (start = totalClusters, length 0) when the runs end before the end.
void AppendEndMarker(std::vector<ClipRun>& runs, std::int32_t totalClusters);
// First fit over a sorted list (with its end marker): the cursor of the first gap of need clusters or
// more, 0 for an empty list, -1 when no gap fits. The cursor is the highest end seen so far, so a
// damaged directory listing one clip inside another never yields a gap inside a clip.
std::int32_t FindFirstFit(const std::vector<ClipRun>& runs, std::int32_t need);

struct ClipMove {
  int slot = 0;
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t length = 0;
  // Slots whose runs overlap the moved range (a damaged directory): they move with it as one block,
  // their start lowered by the same shift, so no cluster of theirs is written over.
  std::vector<int> riders;
};
// The compaction of a sorted list: every clip that must move down, in card order (end marker skipped).
// Clips that overlap form one block, moved whole from its first start to its highest end.
std::vector<ClipMove> PlanCompaction(const std::vector<ClipRun>& runs);
