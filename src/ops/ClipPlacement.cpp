/*
 * Plans on plain cluster numbers. Slots become runs, sorting puts them in card order, and an end
 * marker makes the free tail show up as a gap. FindFirstFit and PlanCompaction each make one pass
 * that relies on this order, so SortRuns has to come first. When nothing fits, the caller carries
 * out the moves and builds a new list.
 */
#include "ops/ClipPlacement.h"

#include <algorithm>
#include <utility>

std::vector<ClipRun> BuildRunList(const std::vector<SlotInfo>& slots) {
  std::vector<ClipRun> runs;
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot].length != 0) runs.push_back({slots[slot].start, slots[slot].length, static_cast<int>(slot)});
  }
  return runs;
}

void SortRuns(std::vector<ClipRun>& runs) {
  for (std::size_t position = 0; position < runs.size(); ++position) {
    std::size_t smallest = position;
    for (std::size_t other = position + 1; other < runs.size(); ++other) {
      if (runs[other].start < runs[smallest].start) smallest = other;
    }
    std::swap(runs[position], runs[smallest]);
  }
}

namespace {
// Widened to 64 bits before adding, so a bad start or length cannot overflow.
std::int64_t EndOf(const ClipRun& run) { return static_cast<std::int64_t>(run.start) + run.length; }
}

void AppendEndMarker(std::vector<ClipRun>& runs, std::int32_t totalClusters) {
  if (runs.empty()) return;
  std::int64_t end = 0;
  for (const ClipRun& run : runs) end = std::max(end, EndOf(run));
  if (end < totalClusters) runs.push_back({totalClusters, 0, END_MARKER_SLOT});
}

std::int32_t FindFirstFit(const std::vector<ClipRun>& runs, std::int32_t need) {
  if (runs.empty()) return 0;
  std::int64_t cursor = 0;
  for (const ClipRun& run : runs) {
    // With runs 0..9 and 30..34 a need of 20 returns 10. An overlapping run gives a negative gap,
    // which fits no positive need.
    if (run.start - cursor >= need) return static_cast<std::int32_t>(cursor);
    cursor = std::max(cursor, EndOf(run));
  }
  return -1;
}

std::vector<ClipMove> PlanCompaction(const std::vector<ClipRun>& runs) {
  std::vector<ClipMove> moves;
  std::int64_t position = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].slot == END_MARKER_SLOT) continue;
    // The block: this run and every later one that starts before the highest end so far.
    ClipMove block{runs[i].slot, runs[i].start, 0, 0, {}};
    std::int64_t end = EndOf(runs[i]);
    while (i + 1 < runs.size() && runs[i + 1].slot != END_MARKER_SLOT && runs[i + 1].start < end) {
      ++i;
      block.riders.push_back(runs[i].slot);
      end = std::max(end, EndOf(runs[i]));
    }
    // For runs at 0 (length 10), 30 (5) and 33 (10), the last two form one block from 30 to 43. It
    // moves to 10 with length 13, and position becomes 23.
    if (block.from > position) {
      block.to = static_cast<std::int32_t>(position);
      block.length = static_cast<std::int32_t>(end - block.from);
      position += block.length;
      moves.push_back(std::move(block));
    } else {
      position = std::max(position, end);
    }
  }
  return moves;
}
