/*
 * Checks the planning of free space on a card purely on numbers, with no disk involved. A slot
 * table becomes a run list that is sorted by start and closed with an end marker; FindFirstFit
 * then looks for a gap, and PlanCompaction says which clips move down when there is none. The main
 * test applies the planned moves to the slot table and searches again, so the plan is also judged
 * by the space it frees.
 */
#include <gtest/gtest.h>

#include "ops/ClipPlacement.h"

namespace {
struct Placed {
  int slot;
  std::int32_t start, length;
};
struct PlacementCase {
  const char* why;
  std::int32_t total;
  std::vector<Placed> clips;
  std::int32_t need;
  std::int32_t firstFit;                 // -1: none before compaction
  // Like the next field, this is not looked at when a gap was found before compaction.
  std::vector<ClipMove> moves;           // the compaction of the sorted list
  std::int32_t firstFitAfterCompaction;  // only checked when firstFit is -1
};

std::vector<SlotInfo> SlotsOf(const std::vector<Placed>& clips) {
  std::vector<SlotInfo> slots(SLOT_COUNT);
  for (const Placed& clip : clips) {
    slots[static_cast<std::size_t>(clip.slot)].start = clip.start;
    slots[static_cast<std::size_t>(clip.slot)].length = clip.length;
  }
  return slots;
}

// Sorting comes before the marker, which has to close the list. The marker starts at total, so the
// space behind the last clip is a gap like the others: a clip on 0 to 99 of 400 clusters leaves
// 300 free at 100.
std::vector<ClipRun> SortedRuns(const std::vector<SlotInfo>& slots, std::int32_t total) {
  std::vector<ClipRun> runs = BuildRunList(slots);
  SortRuns(runs);
  AppendEndMarker(runs, total);
  return runs;
}

TEST(ClipPlacement, FirstFitAndCompaction) {
  // Expected moves read slot, from, to, length, riders. In the chain of overlaps, slots 1, 2 and 3
  // cover 10 to 24 together, so slot 1 leads one move of 15 clusters from 10 to 0 with 2 and 3 as
  // riders, and the first free cluster becomes 15.
  const std::vector<PlacementCase> cases = {
      {"empty card: cluster 0", 400, {}, 100, 0, {}, 0},
      {"the gap between two clips fits exactly", 400, {{1, 0, 100}, {2, 200, 100}}, 100, 100, {}, 0},
      {"no gap of 150: the second clip moves down to 100", 400, {{1, 0, 100}, {2, 200, 100}}, 150, -1,
       {{2, 200, 100, 100, {}}}, 200},
      {"slots out of card order are sorted by start", 400, {{1, 200, 100}, {2, 0, 50}, {3, 100, 50}}, 100, 300, {}, 0},
      {"free space after the last clip counts through the end marker", 400, {{4, 0, 100}}, 300, 100, {}, 0},
      {"a clip ending at the last cluster leaves no space after it", 400, {{1, 100, 100}, {2, 300, 100}}, 150, -1,
       {{1, 100, 0, 100, {}}, {2, 300, 100, 100, {}}}, 200},
      {"the gap before the first clip", 400, {{5, 250, 150}}, 250, 0, {}, 0},
      {"clips already packed do not move", 400, {{1, 0, 10}, {2, 10, 10}, {3, 30, 10}}, 365, -1,
       {{3, 30, 20, 10, {}}}, 30},
      // Damaged directories listing clips that share clusters: nothing lands inside either clip.
      {"a clip listed inside another does not pull the cursor back", 40, {{1, 0, 20}, {2, 5, 5}}, 10, 20, {}, 0},
      {"the same with the inner clip in the lower slot", 40, {{2, 0, 20}, {1, 5, 5}}, 10, 20, {}, 0},
      {"two clips sharing their ends", 40, {{1, 0, 10}, {2, 5, 10}}, 5, 15, {}, 0},
      {"the end marker follows the highest end, not the last start", 40, {{1, 0, 38}, {2, 5, 5}}, 3, -1, {}, -1},
      {"overlapping clips move as one block", 50, {{1, 10, 20}, {2, 15, 5}, {3, 40, 5}}, 25, -1,
       {{1, 10, 0, 20, {2}}, {3, 40, 20, 5, {}}}, 25},
      {"a chain of overlaps is one block", 50, {{3, 22, 3}, {1, 10, 10}, {2, 15, 10}}, 30, -1,
       {{1, 10, 0, 15, {2, 3}}}, 15},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<SlotInfo> slots = SlotsOf(c.clips);
    std::vector<ClipRun> runs = SortedRuns(slots, c.total);
    EXPECT_EQ(FindFirstFit(runs, c.need), c.firstFit);
    if (c.firstFit >= 0) continue;
    std::vector<ClipMove> moves = PlanCompaction(runs);
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(moves.size(), c.moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ(moves[i].slot, c.moves[i].slot);
      EXPECT_EQ(moves[i].from, c.moves[i].from);
      EXPECT_EQ(moves[i].to, c.moves[i].to);
      EXPECT_EQ(moves[i].length, c.moves[i].length);
      EXPECT_EQ(moves[i].riders, c.moves[i].riders);
      slots[static_cast<std::size_t>(moves[i].slot)].start = moves[i].to;
      // Riders keep their offset within the block: when slot 1 moves from 10 to 0, slot 2 listed
      // at 15 goes to 5.
      for (int rider : moves[i].riders) slots[static_cast<std::size_t>(rider)].start -= moves[i].from - moves[i].to;
    }
    // The list is rebuilt from the updated slots because runs still holds the old positions.
    EXPECT_EQ(FindFirstFit(SortedRuns(slots, c.total), c.need), c.firstFitAfterCompaction);
  }
}

// A clip of 400 clusters on a card of 400 gets no marker; at 399 the one free cluster is enough to
// add it.
TEST(ClipPlacement, EndMarkerOnlyWhenSpaceRemains) {
  std::vector<ClipRun> full = {{0, 400, 1}};
  AppendEndMarker(full, 400);
  EXPECT_EQ(full.size(), 1u);
  std::vector<ClipRun> partial = {{0, 399, 1}};
  AppendEndMarker(partial, 400);
  ASSERT_EQ(partial.size(), 2u);
  EXPECT_EQ(partial[1].slot, END_MARKER_SLOT);
  EXPECT_EQ(partial[1].start, 400);
}

// Slots 1 and 2 both start at 10 and must stay in their input order.
TEST(ClipPlacement, SortKeepsTheFirstOfEqualStarts) {
  std::vector<ClipRun> runs = {{50, 1, 3}, {10, 1, 1}, {10, 1, 2}};
  SortRuns(runs);
  EXPECT_EQ(runs[0].slot, 1);
  EXPECT_EQ(runs[1].slot, 2);
  EXPECT_EQ(runs[2].slot, 3);
}
}  // namespace
