#include "ops/ClipPlacement.h"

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

void AppendEndMarker(std::vector<ClipRun>& runs, std::int32_t totalClusters) {
  if (runs.empty()) return;
  const ClipRun& last = runs.back();
  if (static_cast<std::int64_t>(last.start) + last.length < totalClusters) {
    runs.push_back({totalClusters, 0, END_MARKER_SLOT});
  }
}

std::int32_t FindFirstFit(const std::vector<ClipRun>& runs, std::int32_t need) {
  if (runs.empty()) return 0;
  std::int64_t cursor = 0;
  for (const ClipRun& run : runs) {
    if (run.start - cursor >= need) return static_cast<std::int32_t>(cursor);
    cursor = static_cast<std::int64_t>(run.start) + run.length;
  }
  return -1;
}

std::vector<ClipMove> PlanCompaction(const std::vector<ClipRun>& runs) {
  std::vector<ClipMove> moves;
  std::int32_t position = 0;
  for (const ClipRun& run : runs) {
    if (run.slot == END_MARKER_SLOT) continue;
    if (run.start > position) {
      moves.push_back({run.slot, run.start, position, run.length});
      position += run.length;
    } else {
      position = run.start + run.length;
    }
  }
  return moves;
}
