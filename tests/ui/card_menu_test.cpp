// The card list's context menu in the offscreen window: its commands, and copying the card onto the
// other card present.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>

#include "card/CDisk.h"
#include "ops/CardDiscovery.h"
#include "video/DvFrame.h"
#include "platform/CacheFolder.h"
#include "platform/CLinuxDriveAccess.h"
#include "toml/CTomlDescriptionReader.h"
#include "ui/MainWinLayout.h"
#include "UiFixture.h"

namespace {
// Chooses the action whose text is m_Choice (searching submenus too) and records what was offered.
class CMenuWin : public CTestWin {
public:
  using CTestWin::CTestWin;
  // Compared with an entry's text without its mnemonic mark; while it is empty a right click picks
  // nothing and only records the menu.
  std::string m_Choice;
  std::vector<std::string> m_Offered;  // "text" or "text (disabled)", submenu entries indented

protected:
  // Stands in for showing the menu: it returns the chosen action at once, so the window goes on as
  // if the user had clicked it. Null, when nothing matches, is a menu closed without a choice.
  QAction* RunContextMenu(QMenu& menu, const QPoint&) override { return Find(menu, ""); }

private:
  // Walks the menu depth first and records an entry before its submenu, so m_Offered keeps the
  // order on screen. It does not stop at a match, because the whole menu has to be recorded.
  QAction* Find(QMenu& menu, const std::string& indent) {
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) continue;
      std::string text = WithoutMnemonic(action->text()).toStdString();
      m_Offered.push_back(indent + text + (action->isEnabled() ? "" : " (disabled)"));
      if (action->menu()) {
        // An entry with a submenu is never the choice itself. A submenu without a match returns
        // null, which must not wipe out a choice found earlier.
        if (QAction* inner = Find(*action->menu(), indent + "  ")) chosen = inner;
      } else if (text == m_Choice && action->isEnabled()) {
        chosen = action;
      }
    }
    return chosen;
  }
};

// Two 1 GiB sparse image files play the cards, so that "Copy card to..." has a target. Drive 1 is
// the fixture's image, drive 2 is m_Second, and CMenuWin takes the place of the fixture's own
// window.
class CardMenuTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    m_Second = m_Dir.File("second.img");
    ASSERT_TRUE(CreateSparseImage(m_Second, ONE_GIB));
    m_Drives.m_Open = [this](int drive) -> std::unique_ptr<IBlockDevice> {
      std::unique_ptr<IBlockDevice> device;
      // Any other drive number yields null, which is a drive without a card.
      if (drive > 2 || drive < 1) return device;
      OpenCardDevice(drive == 1 ? m_ImagePath : m_Second, true, device);
      return device;
    };
    m_Services.descriptionReader = &m_Reader;
    m_Services.cacheFolder = UserCacheFolder();
    m_Menu = std::make_unique<CMenuWin>(&m_Drives, m_Services, &m_Dialogs);
    m_Menu->OnStartTimer();
    m_Window.reset();
  }
  void TearDown() override {
    // The window holds pointers to the fixture's drives and dialogs, so it goes before the base
    // class takes those down.
    m_Menu.reset();
    UiFixture::TearDown();
  }
  // Right click on the card list, as the user does.
  void RightClick() {
    QWidget* list = m_Menu->Control(ID_CARD_LIST);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), list->mapToGlobal(QPoint(4, 4)));
    // sendEvent returns only after the event is handled, so the chosen command has run to its end,
    // boxes included, when RightClick returns. Answers must therefore be queued before the click.
    QApplication::sendEvent(list, &event);
  }

  std::string m_Second;
  // Declared before m_Menu and so destroyed after it, since the services the window uses point to
  // this reader.
  CTomlDescriptionReader m_Reader;
  std::unique_ptr<CMenuWin> m_Menu;
};

TEST_F(CardMenuTest, OffersTheCommandsAndCopiesTheCardOntoTheOtherCard) {
  CDisk& disk = m_Menu->Session().m_Disk;
  RightClick();
  // Not formatted: only a restore makes sense.
  EXPECT_EQ(m_Menu->m_Offered, (std::vector<std::string>{"Save card to file... (disabled)", "Restore card from file...",
                                                         "Copy card to... (disabled)", "  CARD2  (1024 MB)",
                                                         "Save description... (disabled)",
                                                         "Apply description... (disabled)"}));
  disk.Format();
  ASSERT_TRUE(disk.WriteFAT());
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0x42);
  // Fills clusters 5, 6 and 7, the range that slot 2 is given below; the directory is then written
  // again so that the card itself holds the entry.
  for (int c = 0; c < 3; ++c) ASSERT_TRUE(disk.WriteCluster(5 + c, cluster.data()));
  disk.m_Slots[2].start = 5;
  disk.m_Slots[2].length = 3;
  ASSERT_TRUE(disk.WriteFAT());

  // The list grows with each click; without this, index 2 below would still be the disabled entry
  // of the first menu.
  m_Menu->m_Offered.clear();
  m_Menu->m_Choice = "CARD2  (1024 MB)";
  m_Menu->m_Answers.push_back(QMessageBox::Yes);
  RightClick();
  EXPECT_EQ(m_Menu->m_Offered[2], "Copy card to...");
  // One box asks before the copy and one reports after it; the queued Yes answers the first.
  ASSERT_EQ(m_Menu->m_Boxes.size(), 2u);
  EXPECT_EQ(m_Menu->m_Boxes[0].text, "Replace everything on CARD2 with a copy of this memory card?");
  EXPECT_EQ(m_Menu->m_Boxes[0].defaultButton, QMessageBox::No);
  EXPECT_EQ(m_Menu->m_Boxes[1].text, "Card copy:\n\nCARD2: copy verified.");
  EXPECT_EQ(m_Menu->m_Boxes[1].icon, QMessageBox::Information);
  EXPECT_FALSE(m_Menu->Session().m_Busy);
  // The clip began at cluster 5 on the source but is found at cluster 0 here: the copy packs the
  // clips from the start of the card. The target was an empty sparse file, so the 0x42 bytes can
  // only come from the copy.
  EXPECT_EQ(ReadFileRange(m_Second, ClusterOffset(0), CLUSTER_SIZE), std::string(CLUSTER_SIZE, '\x42'));
}

TEST_F(CardMenuTest, SaveAsksForAFileAndWritesTheCardFile) {
  CDisk& disk = m_Menu->Session().m_Disk;
  disk.Format();
  ASSERT_TRUE(disk.WriteFAT());
  m_Menu->UpdateControls();
  std::string file = m_Dir.File("copy.card");
  // Queued before the click, because the command asks for its file and finishes within RightClick.
  m_Dialogs.m_Answers.push_back(file);
  m_Menu->m_Choice = "Save card to file...";
  RightClick();
  ASSERT_EQ(m_Dialogs.m_Requests.size(), 1u);
  EXPECT_TRUE(m_Dialogs.m_Requests[0].save);
  EXPECT_EQ(m_Dialogs.m_Requests[0].defaultExtension, ".card");
  EXPECT_EQ(m_Menu->m_Boxes.back().text, "Card saved to file.");
  EXPECT_EQ(ReadWholeFile(file).substr(0, 8), "VINTCARD");
}

// A card saved as a description and applied onto the other card, the plan shown before anything is
// written; the entries in Russian too.
TEST_F(CardMenuTest, SavesADescriptionAndAppliesItOntoAnotherCardAfterShowingThePlan) {
  // The session uses this same disk object for whichever card is selected, so after the selection
  // changes further down it stands for the second card.
  CDisk& disk = m_Menu->Session().m_Disk;
  disk.Format();
  ASSERT_TRUE(disk.WriteFAT());
  // Two frames that pass the DV frame test, as slot 2's clip after its title cluster.
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0);
  // Only the first FRAME_SIZE bytes of the cluster belong to the frame, and the rest stays zero.
  // The two bytes set next must come after the fill, or it would overwrite them.
  std::fill(cluster.begin(), cluster.begin() + FRAME_SIZE, 0x22);
  cluster[4320] = 0x70;
  cluster[4323] = 0x50;
  for (int c = 0; c < 3; ++c) ASSERT_TRUE(disk.WriteCluster(5 + c, cluster.data()));
  disk.m_Slots[2].start = 5;
  disk.m_Slots[2].length = 3;
  disk.m_Slots[2].loop = 1;
  ASSERT_TRUE(disk.WriteFAT());
  m_Menu->UpdateControls();
  std::string description = m_Dir.File("shop.toml");
  m_Dialogs.m_Answers.push_back(description);
  m_Menu->m_Choice = "Save description...";
  RightClick();
  ASSERT_EQ(m_Dialogs.m_Requests.size(), 1u);
  EXPECT_EQ(m_Dialogs.m_Requests[0].defaultExtension, ".toml");
  EXPECT_EQ(m_Menu->m_Boxes.back().text, "Description saved.");
  // The clip is written beside the description. Its three clusters are the title and two frames,
  // and the title is not part of the file, which leaves 2 * FRAME_SIZE bytes.
  EXPECT_EQ(ReadWholeFile(m_Dir.File("slot2.dv")).size(), 2 * FRAME_SIZE);

  // The other card, formatted; the plan is shown and answered No, then Yes.
  OnCardSelectionChanged(m_Menu->Session(), 1);
  ASSERT_EQ(m_Menu->Session().m_Disk.m_SectorCount, ONE_GIB / SECTOR_SIZE);
  disk.Format();
  ASSERT_TRUE(disk.WriteFAT());
  m_Menu->UpdateControls();
  // Drops the boxes of the save, so that the count below is that of the plan alone. No answer is
  // queued for it, which counts as No.
  m_Menu->m_Boxes.clear();
  m_Menu->m_Choice = "Apply description...";
  m_Dialogs.m_Answers.push_back(description);
  RightClick();
  ASSERT_EQ(m_Menu->m_Boxes.size(), 1u);
  // rfind with position 0 tests for a prefix: the plan goes on with the other slots, which are not
  // compared.
  EXPECT_EQ(m_Menu->m_Boxes[0].text.rfind("Make the card match the description?\n\nslot 0: empty\nslot 1: empty\n"
                                          "slot 2: write slot2.dv (2 frames, 0.3 MB), loop on\n",
                                          0),
            0u)
      << m_Menu->m_Boxes[0].text;
  EXPECT_EQ(disk.m_Slots[2].length, 0) << "declined: nothing written";
  // The command asks for its file anew on each run, so the path is queued a second time.
  m_Dialogs.m_Answers.push_back(description);
  m_Menu->m_Answers.push_back(QMessageBox::Yes);
  RightClick();
  EXPECT_EQ(m_Menu->m_Boxes.back().text, "The card now matches the description.");
  EXPECT_EQ(disk.m_Slots[2].length, 3);
  EXPECT_EQ(disk.m_Slots[2].loop, 1);
  // Cluster start + 1 skips the title cluster and lands on the first frame, which must equal the
  // one written to the first card.
  EXPECT_TRUE(ReadFileRange(m_Second, ClusterOffset(disk.m_Slots[2].start + 1), FRAME_SIZE) ==
              std::string(reinterpret_cast<const char*>(cluster.data()), FRAME_SIZE));
  EXPECT_FALSE(m_Menu->Session().m_Busy);

  // The menu is built afresh for each right click, so a change of language shows in the next one.
  // The choice is cleared so that this click runs nothing.
  m_Services.texts.SetLanguage(1);
  m_Menu->m_Offered.clear();
  m_Menu->m_Choice.clear();
  RightClick();
  EXPECT_EQ(m_Menu->m_Offered[m_Menu->m_Offered.size() - 2], "Сохранить описание...");
  EXPECT_EQ(m_Menu->m_Offered.back(), "Применить описание...");
}
}  // namespace
