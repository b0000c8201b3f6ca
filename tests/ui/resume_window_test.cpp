// The window finishes a compaction move that was cut off when it opens the card again, and says so.
#include <cstdlib>
#include <cstring>

#include "UiFixture.h"
#include "app/ByteOrder.h"
#include "ops/CompactionMove.h"
#include "ops/ClipPlacement.h"
#include "platform/CStateFolder.h"
#include "support/CScriptedHost.h"

namespace {
class ResumeWindowTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    ::setenv("XDG_STATE_HOME", m_Dir.File("state").c_str(), 1);
  }
  void TearDown() override {
    UiFixture::TearDown();
    ::unsetenv("XDG_STATE_HOME");
  }
  static void WriteMarked(CDisk& disk, std::int32_t cluster, std::uint32_t mark) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0);
    WriteLittle32(buffer.data(), mark);
    ASSERT_TRUE(disk.WriteCluster(cluster, buffer.data()));
  }
  static std::uint32_t Mark(CDisk& disk, std::int32_t cluster) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
    EXPECT_TRUE(disk.ReadCluster(cluster, buffer.data()));
    return ReadLittle32(buffer.data());
  }
};

TEST_F(ResumeWindowTest, OpeningTheCardFinishesTheCutOffMove) {
  // Slot 2 (20 clusters at 10) was moving to 6 when the program was killed: its journal says 8
  // clusters are copied, and 12 are.
  CScriptedHost host;
  CCardSession cut(host, nullptr, m_Services);
  ASSERT_EQ(cut.m_Disk.OpenDevice(OpenImageDevice(m_ImagePath), 0), OPEN_OK);
  cut.m_Disk.Format();
  cut.m_Disk.m_Slots[2].start = 10;
  cut.m_Disk.m_Slots[2].length = 20;
  ASSERT_TRUE(cut.m_Disk.WriteFAT());
  for (std::int32_t m = 0; m < 20; ++m) WriteMarked(cut.m_Disk, 10 + m, 0xC0DE0000u + static_cast<std::uint32_t>(m));
  MoveJournal journal = BeginMoveJournal(cut, {2, 10, 6, 20, {}});
  journal.progress = 8;
  for (std::int32_t m = 0; m < 12; ++m) WriteMarked(cut.m_Disk, 6 + m, 0xC0DE0000u + static_cast<std::uint32_t>(m));
  CStateFolder state;
  std::string name = MoveJournalName(journal.sectors, journal.directory.data());
  ASSERT_TRUE(state.Save(name, EncodeMoveJournal(journal)));
  cut.m_Disk.Close();

  CTestWin& window = Open();
  // The start-up's own warnings (no frame codec here) come after it.
  ASSERT_FALSE(window.m_Boxes.empty());
  EXPECT_EQ(window.m_Boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(window.m_Boxes[0].text, "An interrupted compaction was completed and the clip at slot 02 was saved.");
  for (std::size_t i = 1; i < window.m_Boxes.size(); ++i) EXPECT_NE(window.m_Boxes[i].text, window.m_Boxes[0].text);
  CDisk& disk = window.Session().m_Disk;
  EXPECT_EQ(disk.m_Slots[2].start, 6);
  for (std::int32_t m = 0; m < 20; ++m) EXPECT_EQ(Mark(disk, 6 + m), 0xC0DE0000u + static_cast<std::uint32_t>(m)) << m;
  EXPECT_TRUE(state.List().empty());
}
}  // namespace
