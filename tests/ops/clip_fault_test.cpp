// A write that must compact the card first, run once for every transfer with that transfer failing:
// whatever fails, the card's directory stays valid, and once the card is opened again (which finishes
// a move that was cut off) every clip it lists holds its own frames. The sweep runs on a card in
// memory; ClipWriting runs a failed compaction and a failed copy on an image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "clip_fixture.h"
#include "ops/ClipWriting.h"
#include "ops/CompactionResume.h"
#include "support/CMemoryJournalStore.h"

namespace {
using ::testing::ElementsAre;

constexpr int CARD_ERROR_READ = 10015;
constexpr int CARD_ERROR_WRITE = 10016;
constexpr int OPERATION_ABORTED = 10038;
constexpr int WRITE_COMPLETED = 10039;
constexpr int MOVE_COMPLETED = 10140;
constexpr int MOVE_CUT = 10220;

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
    m_Journals = CMemoryJournalStore();
    m_Session.m_Journals = &m_Journals;
    OpenCard(CARD_CLUSTERS, Medium::MEMORY);
    for (const PlacedClip& clip : layout.clips) PlaceClip(clip.slot, clip.start, clip.length);
    if (m_Session.m_ClipPath.empty()) OpenClip("new.dv", NEW_FRAMES);
    else ASSERT_EQ(m_Session.m_Clip.Open(m_Session.m_ClipPath, true), 0);
    m_Transfers = 0;
    m_FailAt = failAt;
    m_FailedWrite = false;
    m_Faulty->m_FailRead = [this](std::uint64_t) { return Count(false); };
    m_Faulty->m_FailWrite = [this, layout](std::uint64_t offset) {
      // The copy of the new clip's frames starts behind its title frame.
      if (offset == ClusterOffset(layout.newStart + 1) && m_FirstCopyWrite < 0) m_FirstCopyWrite = m_Transfers + 1;
      return Count(true);
    };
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
  // The card opened again with no fault: a move that was cut off is finished.
  void Reopen() {
    ASSERT_TRUE(m_Session.m_Disk.ReadFAT());
    ResumeInterruptedMove(m_Session);
  }

  // The directory as a second, fault-free look at the card finds it.
  std::vector<SlotInfo> DirectoryOnCard(bool& valid) {
    CDisk card;
    EXPECT_EQ(card.OpenDevice(ReopenCard(), 0), OPEN_OK);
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
  int m_FirstCopyWrite = -1;  // the transfer that writes the new clip's first frame
  bool m_FailedWrite = false;
  CMemoryJournalStore m_Journals;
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
  m_FirstCopyWrite = -1;
  Prepare(layout, -1);
  Write();
  ASSERT_THAT(m_Host.m_Messages, ElementsAre(WRITE_COMPLETED));
  int transfers = m_Transfers;
  {
    bool valid = false;
    std::vector<SlotInfo> slots = DirectoryOnCard(valid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(slots[NEW_SLOT].start, layout.newStart);
    EXPECT_EQ(slots[NEW_SLOT].length, NEW_FRAMES + 1);
  }
  // Reading and writing the moved clusters, two directories and the card's record compact the card;
  // then the copy, the title frame (read the middle frame, write it) and the directory that lists the
  // new clip.
  const int compaction = m_FirstCopyWrite - 1;
  ASSERT_GE(compaction, 2 * layout.movedClusters + 2);
  ASSERT_GE(transfers, compaction + NEW_FRAMES + 3);
  EXPECT_TRUE(m_Journals.m_Records.empty());
  for (int failAt = 1; failAt <= transfers; ++failAt) {
    SCOPED_TRACE("transfer " + std::to_string(failAt) + " of " + std::to_string(transfers) + " fails");
    Prepare(layout, failAt);
    Write();
    int cardError = m_FailedWrite ? CARD_ERROR_WRITE : CARD_ERROR_READ;
    bool compacting = failAt <= compaction;
    // The compaction, the copy and the title frame alike: the card's error, then the abort. A clip
    // whose first cluster may still hold an earlier clip's title and clip info is never listed.
    if (compacting && !m_Journals.m_Records.empty()) {
      // A move onto the clip's own clusters stops where its journal still tells the truth, and the
      // user learns which clip is at risk until it is finished.
      EXPECT_THAT(m_Host.m_Messages, ElementsAre(cardError, MOVE_CUT, OPERATION_ABORTED));
      EXPECT_TRUE(layout.movingOntoSelf.count(m_Session.AtRiskSlot())) << m_Session.AtRiskSlot();
    } else {
      EXPECT_THAT(m_Host.m_Messages, ElementsAre(cardError, OPERATION_ABORTED));
      EXPECT_EQ(m_Session.AtRiskSlot(), -1);
    }
    bool resumes = !m_Journals.m_Records.empty();
    m_Host.m_Messages.clear();
    Reopen();
    EXPECT_EQ(m_Host.m_Messages, resumes ? std::vector<int>{MOVE_COMPLETED} : std::vector<int>{});
    EXPECT_TRUE(m_Journals.m_Records.empty());
    EXPECT_EQ(m_Session.AtRiskSlot(), -1);

    bool valid = false;
    std::vector<SlotInfo> slots = DirectoryOnCard(valid);
    ASSERT_TRUE(valid);
    for (const PlacedClip& placed : layout.clips) {
      std::string why;
      EXPECT_TRUE(HoldsItsFrames(placed, slots[static_cast<std::size_t>(placed.slot)], why))
          << "slot " << placed.slot << ": " << why;
    }
    EXPECT_EQ(slots[NEW_SLOT].length, 0);
  }
}
