// A write that must compact the card first, run once for every transfer with that transfer failing:
// whatever fails, the card's directory stays valid and every clip it lists holds its own frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "clip_fixture.h"
#include "ops/ClipWriting.h"

namespace {
using ::testing::ElementsAre;

constexpr int CARD_ERROR_READ = 10015;
constexpr int CARD_ERROR_WRITE = 10016;
constexpr int OPERATION_ABORTED = 10038;
constexpr int WRITE_COMPLETED = 10039;

constexpr std::int32_t CARD_CLUSTERS = 40;
constexpr int NEW_SLOT = 4;
constexpr int NEW_FRAMES = 13;  // 14 clusters: more than the largest gap (10), less than the free 20

// A clip placed by the fixture: its clusters carry CARD_FRAME_MARK | the cluster it was placed at.
struct PlacedClip {
  int slot;
  std::int32_t start;
  std::int32_t length;
};
struct Layout {
  const char* why;
  std::vector<PlacedClip> clips;
  int movedClusters;            // clusters the compaction moves
  std::set<int> movingOntoSelf;  // slots moved onto part of their own clusters
  std::int32_t newStart;         // where the new clip goes
};
const std::vector<Layout> LAYOUTS = {
    // Gaps of 3, 7 and 10 clusters. Slot 1 stays; slot 2 moves 8 -> 5 onto part of itself; slot 3
    // moves 20 -> 10 clear of itself.
    {"three clips", {{1, 0, 5}, {2, 8, 5}, {3, 20, 10}}, 5 + 10, {2}, 20},
    // A damaged directory lists slot 5 inside slot 2: the two move 8 -> 5 as one block of 8 onto part
    // of itself, slot 3 moves 23 -> 13 clear of itself.
    {"slot 5 listed inside slot 2", {{1, 0, 5}, {2, 8, 8}, {5, 10, 3}, {3, 23, 10}}, 8 + 10, {2, 5}, 23},
};

class ClipFault : public ClipCardTest {
protected:
  // A fresh card and clip; the device counts every read and write and fails transfer failAt (1-based).
  void Prepare(const Layout& layout, int failAt) {
    ResetHost();
    OpenCard(CARD_CLUSTERS);
    for (const PlacedClip& clip : layout.clips) PlaceClip(clip.slot, clip.start, clip.length);
    OpenClip("new.dv", NEW_FRAMES);
    m_Transfers = 0;
    m_FailAt = failAt;
    m_FailedWrite = false;
    m_Faulty->m_FailRead = [this](std::uint64_t) { return Count(false); };
    m_Faulty->m_FailWrite = [this](std::uint64_t) { return Count(true); };
    m_Host.m_SelectedSlot = NEW_SLOT;
  }
  bool Count(bool write) {
    bool fail = ++m_Transfers == m_FailAt;
    if (fail) m_FailedWrite = write;
    return fail;
  }
  // Transfers of the write itself, not of the checks afterwards.
  void Write() {
    OnWriteClip(m_Session);
    m_FailAt = -1;
  }

  // The directory as a second, fault-free look at the image finds it.
  std::vector<SlotInfo> DirectoryOnImage(bool& valid) {
    CDisk card;
    EXPECT_EQ(card.OpenDevice(OpenImageDevice(m_Dir.File("card.img")), 0), OPEN_OK);
    valid = card.ReadFAT();
    return card.m_Slots;
  }

  // The clusters of a placed clip, wherever the directory now puts it, still carry its frames.
  bool HoldsItsFrames(const PlacedClip& placed, const SlotInfo& listed, std::string& why) {
    if (listed.length != placed.length) {
      why = "length " + std::to_string(listed.length);
      return false;
    }
    for (std::int32_t k = 0; k < placed.length; ++k) {
      if (ClusterMark(listed.start + k) != (CARD_FRAME_MARK | static_cast<std::uint32_t>(placed.start + k))) {
        why = "cluster " + std::to_string(listed.start + k) + " holds another frame";
        return false;
      }
    }
    return true;
  }

  void RunEveryFailure(const Layout& layout);

  int m_Transfers = 0;
  int m_FailAt = -1;
  bool m_FailedWrite = false;
};
}  // namespace

TEST_F(ClipFault, EveryFailedTransferLeavesAConsistentCard) {
  for (const Layout& layout : LAYOUTS) {
    SCOPED_TRACE(layout.why);
    RunEveryFailure(layout);
  }
}

void ClipFault::RunEveryFailure(const Layout& layout) {
  // The clean run: the compaction, then the copy behind the moved clips.
  Prepare(layout, -1);
  Write();
  ASSERT_THAT(m_Host.m_Messages, ElementsAre(WRITE_COMPLETED));
  int transfers = m_Transfers;
  {
    bool valid = false;
    std::vector<SlotInfo> slots = DirectoryOnImage(valid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(slots[NEW_SLOT].start, layout.newStart);
    EXPECT_EQ(slots[NEW_SLOT].length, NEW_FRAMES + 1);
  }
  // Reading and writing the moved clusters and two directories compact the card; then the copy, the
  // title frame (read the middle frame, write it) and the directory that lists the new clip.
  const int compaction = 2 * layout.movedClusters + 2;
  ASSERT_GE(transfers, compaction + NEW_FRAMES + 3);
  for (int failAt = 1; failAt <= transfers; ++failAt) {
    SCOPED_TRACE("transfer " + std::to_string(failAt) + " of " + std::to_string(transfers) + " fails");
    Prepare(layout, failAt);
    Write();
    bool valid = false;
    std::vector<SlotInfo> slots = DirectoryOnImage(valid);
    ASSERT_TRUE(valid);
    int cardError = m_FailedWrite ? CARD_ERROR_WRITE : CARD_ERROR_READ;
    bool compacting = failAt <= compaction;
    // The compaction, the copy and the title frame alike: the card's error, then the abort. A clip
    // whose first cluster may still hold an earlier clip's title and clip info is never listed.
    EXPECT_THAT(m_Host.m_Messages, ElementsAre(cardError, OPERATION_ABORTED));

    int damaged = 0;
    for (const PlacedClip& placed : layout.clips) {
      std::string why;
      if (!HoldsItsFrames(placed, slots[static_cast<std::size_t>(placed.slot)], why)) {
        ++damaged;
        // Only a clip moving onto part of itself cannot stay where it was when its own transfer fails.
        EXPECT_TRUE(compacting) << "slot " << placed.slot << ": " << why;
        EXPECT_TRUE(layout.movingOntoSelf.count(placed.slot)) << "slot " << placed.slot << ": " << why;
      }
    }
    EXPECT_LE(damaged, static_cast<int>(layout.movingOntoSelf.size()));
    EXPECT_EQ(slots[NEW_SLOT].length, 0);
  }
}
