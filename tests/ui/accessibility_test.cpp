// What a screen reader reads, through each control's accessibility interface: a name and a
// description for every control of the windows, in both languages, and the slot rows in full (the
// at-risk clip included).
#include <QAccessible>
#include <QLabel>
#include <QSlider>

#include "ui/CPageClock1.h"
#include "ui/CPictureBox.h"
#include "ui/CPlayerWin.h"
#include "ui/CWizClock.h"
#include "ui/MainWinLayout.h"
#include "UiFixture.h"

namespace {
std::string Read(QWidget* widget, QAccessible::Text which) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face == nullptr ? std::string() : face->text(which).toStdString();
}

class AccessibilityTest : public UiFixture {};

TEST_F(AccessibilityTest, EveryControlHasANameAndADescriptionInBothLanguages) {
  for (int language : {0, 1}) {
    m_Profile.WriteInt("Layout", "Language", language);
    m_Services.texts.SetLanguage(language);
    CTestWin& window = Open();
    for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
      // Group boxes and the captions beside the fields are read as the names of what they frame.
      if (control.kind == ControlKind::GROUP_BOX || control.kind == ControlKind::LABEL) continue;
      QWidget* widget = window.Control(control.id);
      // A drop-down's name here is its value, as on every Linux desktop; what it is comes from its
      // own accessible name and its label.
      std::string name = control.kind == ControlKind::DROP_DOWN ? widget->accessibleName().toStdString()
                                                                : Read(widget, QAccessible::Name);
      EXPECT_FALSE(name.empty()) << control.id;
      EXPECT_EQ(name.find('&'), std::string::npos) << control.id << " " << name;
      EXPECT_FALSE(Read(widget, QAccessible::Description).empty()) << control.id;
      EXPECT_EQ(IsRussian(QString::fromStdString(name)), language == 1) << name;
    }
    EXPECT_EQ(Read(window.PreviewBox(), QAccessible::Name), language == 0 ? "Clip preview" : "Кадр видеоклипа");
    EXPECT_EQ(Read(window.Control(ID_PROGRESS), QAccessible::Name), language == 0 ? "Progress" : "Ход операции");

    CPlayerWin player(m_Services);
    player.show();
    for (QWidget* widget : std::initializer_list<QWidget*>{player.Button(ID_PLAYER_PLAY), player.Button(ID_PLAYER_STOP),
                                                            player.Button(ID_PLAYER_CLOSE), player.Slider(),
                                                            player.PictureBox(), player.Readout()}) {
      EXPECT_TRUE(IsRussian(QString::fromStdString(Read(widget, QAccessible::Name))) == (language == 1))
          << Read(widget, QAccessible::Name);
      EXPECT_FALSE(Read(widget, QAccessible::Description).empty()) << Read(widget, QAccessible::Name);
    }
    EXPECT_EQ(Read(player.Button(ID_PLAYER_PLAY), QAccessible::Name), language == 0 ? "Play" : "Воспроизвести");

    CWizClock wizard(nullptr, m_Dialogs, m_FileSystem.files, CMessages(nullptr, &m_Services.texts));
    wizard.show();
    for (int id : {ID_CLOCK_FIRST_NAME + 1, ID_CLOCK_FIRST_BROWSE + 1, ID_CLOCK_FIRST_CLEAR + 1}) {
      EXPECT_FALSE(Read(wizard.Page().Control(id), QAccessible::Name).empty()) << id;
      EXPECT_FALSE(Read(wizard.Page().Control(id), QAccessible::Description).empty()) << id;
    }
    EXPECT_EQ(Read(wizard.Page().Control(ID_CLOCK_FIRST_CLEAR + 1), QAccessible::Description),
              language == 0 ? "Minute's hand: clear the file name" : "Минутная стрелка: очистить имя файла");
  }
}

TEST_F(AccessibilityTest, SlotRowsReadTheirNumberTitleDurationAndLoop) {
  CTestWin& window = Open();
  FormatCard();
  PlaceClip(3, 10, 250, true);
  PlaceClip(4, 300, 26);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.SlotList());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->childCount(), SLOT_ROWS);
  EXPECT_EQ(list->text(QAccessible::Name).toStdString(), "Clips");
  const char* expected[] = {"Slot 0, Clock background, empty", nullptr, nullptr,
                            "Slot 3, 0:00:09.24   (34.2 MB), loops", "Slot 4, 0:00:01.00   (3.4 MB)"};
  for (int slot : {0, 3, 4}) {
    QAccessibleInterface* row = list->child(slot);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name).toStdString(), expected[slot]);
    EXPECT_NE(row->text(QAccessible::Description).toStdString().find("Ctrl+Left"), std::string::npos);
  }
  // The clip a cut-off move left in doubt is read out as at risk, as its label shows it.
  window.Session().m_Interrupted.from = 300;
  window.UpdateControls();
  EXPECT_EQ(list->child(4)->text(QAccessible::Name).toStdString(), "Slot 4, 0:00:01.00   (3.4 MB), at risk");
  EXPECT_EQ(list->child(3)->text(QAccessible::Name).toStdString(), expected[3]);
}
}  // namespace
