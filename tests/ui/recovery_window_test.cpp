// A card whose directory is damaged in the offscreen window: the hint beside "Not formatted", the
// Recover dialog with the title frames as thumbnails and the choice of slots, and Format asking once
// more, naming the clips it would lose.
#include <QLabel>
#include <QTableWidget>
#include <cstring>

#include "card/CDisk.h"
#include "card/DirectoryBackup.h"
#include "media/MediaLayer.h"
#include "ui/CRecoverDialog.h"
#include "ui/CRecoveryHint.h"
#include "ui/MainWinLayout.h"
#include "UiFixture.h"
#include "video/IFrameCodec.h"
#include "video/StoredResources.h"

namespace {
// Stands in for the modal loop: a recover dialog is handed to m_OnDialog, whose return value
// becomes the dialog's result, and it is never executed. With no function set, or for a dialog of
// another type, the answer is Rejected, as if the user had cancelled.
class CRecoverWin : public CTestWin {
public:
  using CTestWin::CTestWin;
  std::function<int(CRecoverDialog&)> m_OnDialog;

protected:
  int RunModalDialog(QDialog& dialog) override {
    auto* recover = dynamic_cast<CRecoverDialog*>(&dialog);
    return recover && m_OnDialog ? m_OnDialog(*recover) : QDialog::Rejected;
  }
};

class RecoveryWindowTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The codec must be in the services before a window is built from them, since the thumbnails
    // are decoded from the stored frames.
    m_Services.codec = &m_Media.Codec();
    // Two clips of stored blank frames, their titles naming them; then the directory is zeros.
    CDisk disk;
    ASSERT_EQ(disk.OpenDevice(OpenImageDevice(m_ImagePath), 0), OPEN_OK);
    PutClip(disk, 0, 6, "alpha");
    PutClip(disk, 6, 4, "beta");
    disk.Close();
  }
  void TearDown() override {
    // The window was given pointers to the fixture's drives, services and dialogs, so it goes
    // before the fixture is taken down.
    m_Recover.reset();
    UiFixture::TearDown();
  }
  // Writes length clusters from start, each with one blank frame. The first is written last,
  // because the title goes into the shared buffer after the loop and must not reach the others:
  // for beta, clusters 7, 8 and 9 go out plain, then 6 with the title. No slot is set for the
  // clip.
  void PutClip(CDisk& disk, std::int32_t start, std::int32_t length, const std::string& name) {
    std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
    std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0);
    std::memcpy(cluster.data(), blank.data(), FRAME_SIZE);
    for (std::int32_t c = start + 1; c < start + length; ++c) ASSERT_TRUE(disk.WriteCluster(c, cluster.data()));
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName(name);
    WriteClipInfo(info, cluster.data() + CLIP_INFO_OFFSET);
    ASSERT_TRUE(disk.WriteCluster(start, cluster.data()));
  }
  CRecoverWin& OpenWindow() {
    m_Recover = std::make_unique<CRecoverWin>(&m_Drives, m_Services, &m_Dialogs);
    m_Recover->OnStartTimer();
    return *m_Recover;
  }
  // The background scan runs between events until the hint says what it found.
  QString HintAfterScan() {
    QLabel* hint = m_Recover->Recovery()->Hint();
    // Bounded so that a card on which nothing is found ends the wait too. The 10 ms is the most a
    // round should take, not a pause, so 500 rounds last about five seconds at most.
    for (int i = 0; i < 500 && !m_Recover->Recovery()->Found(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return hint->isHidden() ? QString() : hint->text();
  }
  // Reads the image file itself, past the disk object, so a comparison shows what really reached
  // the card.
  std::string Sector() { return ReadFileRange(m_ImagePath, 0, SECTOR_SIZE); }

  CMediaLayer m_Media{m_FileSystem.files};
  std::unique_ptr<CRecoverWin> m_Recover;
};

TEST_F(RecoveryWindowTest, TheHintSaysHowManyClipsTheCardHolds) {
  CRecoverWin& window = OpenWindow();
  EXPECT_EQ(static_cast<QLabel*>(window.Control(ID_FREE))->text(), "Not formatted");
  EXPECT_EQ(HintAfterScan(), "This card holds 2 clips that can be recovered");
  EXPECT_TRUE(window.Recovery()->Button()->isEnabled());
  EXPECT_EQ(window.Recovery()->Button()->text(), "Recover cl&ips...");
  // Once formatted the hint goes.
  window.Session().m_Disk.Format();
  ASSERT_TRUE(window.Session().m_Disk.WriteFAT());
  // The format above went straight to the disk, so the window has to be told to look at it again.
  window.UpdateControls();
  EXPECT_TRUE(window.Recovery()->Hint()->isHidden());
}

TEST_F(RecoveryWindowTest, RecoverShowsTheClipsWithThumbnailsAndWritesTheChosenSlots) {
  CRecoverWin& window = OpenWindow();
  HintAfterScan();
  std::string backup = m_Dir.File("old.card");
  // Queued now for the file dialog that the Change button opens below.
  m_Dialogs.m_Answers.push_back(backup);
  window.m_OnDialog = [&](CRecoverDialog& dialog) {
    QTableWidget* table = dialog.Table();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "alpha");
    EXPECT_EQ(table->item(1, 0)->text(), "beta");
    // First and last cluster, both inclusive: 6 + 4 - 1 = 9.
    EXPECT_EQ(table->item(1, 1)->text(), "6 - 9");
    // The stored frame's time code stands still and its recording time with it.
    EXPECT_EQ(table->item(0, 4)->text().toStdString(), window.Session().Texts().LoadText(10312));
    for (int row = 0; row < 2; ++row) EXPECT_FALSE(table->item(row, 0)->icon().isNull()) << "thumbnail of row " << row;
    EXPECT_EQ(dialog.Choice(), (std::vector<int>{1, 2}));
    dialog.ChooseSlot(1, 1);  // beta takes slot 1: alpha gets beta's slot 2
    EXPECT_EQ(dialog.Choice(), (std::vector<int>{2, 1}));
    dialog.ChooseSlot(0, 0);
    EXPECT_EQ(dialog.Choice(), (std::vector<int>{0, 1}));
    dialog.ChangeButton()->click();
    EXPECT_EQ(dialog.BackupPath(), backup);
    EXPECT_TRUE(dialog.WriteButton()->isEnabled());
    return QDialog::Accepted;
  };
  std::string damaged = Sector();
  window.Recovery()->Button()->click();
  ASSERT_FALSE(window.m_Boxes.empty());
  EXPECT_NE(window.m_Boxes.back().text.find(backup), std::string::npos) << window.m_Boxes.back().text;
  const CDisk& disk = window.Session().m_Disk;
  ASSERT_TRUE(disk.m_DirectoryValid);
  EXPECT_EQ(disk.m_Slots[0].start, 0);
  EXPECT_EQ(disk.m_Slots[0].length, 6);
  EXPECT_EQ(disk.m_Slots[1].start, 6);
  EXPECT_EQ(disk.m_Slots[1].length, 4);
  EXPECT_EQ(disk.m_Slots[2].length, 0);
  // The backup ends with the directory sector as it was before the recovery. The substring runs to
  // the end of the file, so this also fixes the file's length at DIRECTORY_BACKUP_SIZE.
  EXPECT_EQ(ReadWholeFile(backup).substr(DIRECTORY_BACKUP_SIZE - SECTOR_SIZE), damaged);
  EXPECT_TRUE(window.Recovery()->Hint()->isHidden());
}

TEST_F(RecoveryWindowTest, FormatAsksOnceMoreNamingTheClips) {
  CRecoverWin& window = OpenWindow();
  HintAfterScan();
  std::string damaged = Sector();
  // Yes to the usual question, No to the one that names the clips: the sector must then be
  // untouched.
  window.m_Answers = {QMessageBox::Yes, QMessageBox::No};
  static_cast<QPushButton*>(window.Control(ID_FORMAT))->click();
  ASSERT_EQ(window.m_Boxes.size(), 2u);
  const std::string& question = window.m_Boxes[1].text;
  // Six clusters from 0 end at 5, and the time shown is one frame less than the cluster count.
  EXPECT_NE(question.find("alpha, 0:00:00.05, clusters 0 to 5"), std::string::npos) << question;
  EXPECT_NE(question.find("beta"), std::string::npos) << question;
  EXPECT_EQ(window.m_Boxes[1].defaultButton, QMessageBox::No);
  EXPECT_EQ(Sector(), damaged);

  window.m_Answers = {QMessageBox::Yes, QMessageBox::Yes};
  static_cast<QPushButton*>(window.Control(ID_FORMAT))->click();
  EXPECT_TRUE(window.Session().m_Disk.m_DirectoryValid);
  EXPECT_NE(Sector(), damaged);
}
}  // namespace
