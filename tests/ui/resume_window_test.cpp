// The window finishes a compaction move that was cut off when it opens the card again, and says so; a
// card whose move has no journal here names the clip at risk and offers to compare it with its file.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "UiFixture.h"
#include "app/ByteOrder.h"
#include "ops/CompactionMove.h"
#include "ops/ClipPlacement.h"
#include "card/CardRecord.h"
#include "ops/SlotViews.h"
#include "video/IFrameCodec.h"
#include "video/DvFrame.h"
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
  // The card as a program killed in the middle of moving slot 2 (20 clusters at 10) to 6 left it:
  // cut writes what it got as far as.
  void CutMove(const std::function<void(CCardSession&)>& cut) {
    CScriptedHost host;
    CCardSession session(host, nullptr, m_Services);
    ASSERT_EQ(session.m_Disk.OpenDevice(OpenImageDevice(m_ImagePath), 0), OPEN_OK);
    session.m_Disk.Format();
    session.m_Disk.m_Slots[2].start = 10;
    session.m_Disk.m_Slots[2].length = 20;
    ASSERT_TRUE(session.m_Disk.WriteFAT());
    cut(session);
    session.m_Disk.Close();
  }
};

TEST_F(ResumeWindowTest, OpeningTheCardFinishesTheCutOffMove) {
  // Its journal says 8 clusters are copied, and 12 are.
  CStateFolder state(m_FileSystem.files);
  CutMove([&state](CCardSession& cut) {
    for (std::int32_t m = 0; m < 20; ++m) WriteMarked(cut.m_Disk, 10 + m, 0xC0DE0000u + static_cast<std::uint32_t>(m));
    MoveJournal journal = BeginMoveJournal(cut, {2, 10, 6, 20, {}});
    journal.progress = 8;
    for (std::int32_t m = 0; m < 12; ++m) WriteMarked(cut.m_Disk, 6 + m, 0xC0DE0000u + static_cast<std::uint32_t>(m));
    ASSERT_TRUE(state.Save(MoveJournalName(journal), EncodeMoveJournal(journal)));
  });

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

TEST_F(ResumeWindowTest, ACutOffMoveWithoutItsJournalNamesTheClipAndOffersToCompareIt) {
  // The card's record marks the move; no journal is here, and nothing was copied yet.
  std::string clip;
  CardRecord mark;
  CutMove([&](CCardSession& cut) {
    for (std::int32_t m = 0; m < 20; ++m) {
      std::vector<std::uint8_t> frame(CLUSTER_SIZE, 0x11);
      WriteLittle32(frame.data(), 0xC0DE0000u + static_cast<std::uint32_t>(m));
      frame[4320] = 0x70;  // the DV frame test's bytes
      frame[4323] = 0x50;
      std::fill(frame.begin() + CLIP_INFO_OFFSET, frame.end(), 0);
      ASSERT_TRUE(cut.m_Disk.WriteCluster(10 + m, frame.data()));
      if (m > 0) clip.append(reinterpret_cast<const char*>(frame.data()), FRAME_SIZE);
    }
    MoveJournal journal = BeginMoveJournal(cut, {2, 10, 6, 20, {}});
    journal.identity.fill(0x42);
    journal.moveId = 9;
    mark = MoveMark(journal);
    ASSERT_TRUE(cut.m_Disk.WriteCardRecord(EncodeCardRecord(mark).data()));
  });
  WriteWholeFile(m_Dir.File("slot2.dv"), clip);
  m_Dialogs.m_Answers.push_back(m_Dir.File("slot2.dv"));

  // Without a frame codec here the thumbnails' warning comes second.
  m_Window = std::make_unique<CTestWin>(&m_Drives, m_Services, &m_Dialogs);
  m_Window->m_Answers = {QMessageBox::Ok, QMessageBox::Yes};
  if (!m_Services.codec->IsDirectX8Present()) m_Window->m_Answers.push_front(QMessageBox::Ok);
  m_Window->OnStartTimer();
  std::vector<const RecordedBox*> boxes;
  for (const RecordedBox& box : m_Window->m_Boxes) {
    if (box.text.find("DirectX") == std::string::npos) boxes.push_back(&box);
  }
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0]->icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0]->text.rfind("The clip at slot 02 may be damaged", 0), 0u) << boxes[0]->text;
  EXPECT_EQ(boxes[1]->text, "Compare the clip at slot 02 with its file now?");
  EXPECT_EQ(boxes[1]->defaultButton, QMessageBox::No);
  EXPECT_EQ(boxes[2]->text, "The clip at slot 02 is the same as the file.");
  EXPECT_EQ(m_Window->Session().AtRiskSlot(), -1);
  EXPECT_EQ(m_Window->SlotList()->item(2)->text().toStdString().find("at risk"), std::string::npos);

  // Opened again with the same mark, and the offer declined: the label keeps saying so.
  ASSERT_TRUE(m_Window->Session().m_Disk.WriteCardRecord(EncodeCardRecord(mark).data()));
  m_Window->m_Boxes.clear();
  m_Window->Rediscover();
  ASSERT_EQ(m_Window->m_Boxes.size(), 2u);
  EXPECT_EQ(m_Window->m_Boxes[1].text, "Compare the clip at slot 02 with its file now?");
  EXPECT_EQ(m_Window->Session().AtRiskSlot(), 2);
  EXPECT_NE(m_Window->SlotList()->item(2)->text().toStdString().find("(at risk)"), std::string::npos);
}
}  // namespace
