// The window from the keyboard: every command has an Alt+letter mnemonic in both languages, none
// twice in a window, and the letters do what their captions say.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <map>

#include "ui/CPageClock1.h"
#include "ui/CardMenu.h"
#include "ui/CWizClock.h"
#include "ui/MainWinLayout.h"
#include "UiFixture.h"

namespace {
// The mnemonic keys of the window's visible captions, with the captions that use each.
std::map<QKeySequence, QStringList> Mnemonics(QWidget& window) {
  std::map<QKeySequence, QStringList> keys;
  // findChildren goes down through all levels, so the controls on a wizard's page are found too.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    // A label counts only with a buddy, since Qt gives its letter an effect only then: it moves
    // the focus to the buddy.
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->buddy() != nullptr) text = label->text();
    QKeySequence key = QKeySequence::mnemonic(text);
    // isVisibleTo asks whether the widget would show if the window did, so the window itself need
    // not be on screen. Hidden controls are left out.
    if (!key.isEmpty() && widget->isVisibleTo(&window)) keys[key].push_back(text);
  }
  return keys;
}

// A letter used twice in one window would no longer run a command directly: Qt only moves between
// the candidates.
void ExpectUnique(const std::map<QKeySequence, QStringList>& keys, const std::string& where) {
  for (const auto& [key, captions] : keys) {
    EXPECT_EQ(captions.size(), 1) << where << ": " << key.toString().toStdString() << " in "
                                  << captions.join(", ").toStdString();
  }
}

class KeyboardTest : public UiFixture {};

TEST_F(KeyboardTest, EveryCommandHasAMnemonicOfItsOwnInBothLanguages) {
  const int commands[] = {2006, 2007, 2004, 2001, 2017, 2020, 2019, 2021, 2002, 2008, 2005, 2025, 2003};
  for (int language : {0, 1}) {
    m_Profile.WriteInt("Layout", "Language", language);
    // Both the stored setting and the texts in use are switched before the window is built.
    m_Services.texts.SetLanguage(language);
    CTestWin& window = Open();
    std::string where = language == 0 ? "English main window" : "Russian main window";
    for (int id : commands) {
      auto* button = static_cast<QAbstractButton*>(window.Control(id));
      EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty()) << where << ": " << id;
    }
    EXPECT_FALSE(QKeySequence::mnemonic(static_cast<QLabel*>(window.Control(2012))->text()).isEmpty()) << where;
    // Abort is hidden unless an operation runs, and Mnemonics would pass over it; shown, its
    // letter is compared with the others.
    window.Control(ID_ABORT)->show();
    ExpectUnique(Mnemonics(window), where);

    // An open menu takes the letters for itself, so its entries need to differ only among
    // themselves and are counted apart from the window's.
    QMenu menu;
    FillCardMenu(menu, window.Session());
    std::map<QKeySequence, QStringList> items;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) continue;
      QKeySequence key = QKeySequence::mnemonic(action->text());
      EXPECT_FALSE(key.isEmpty()) << where << ": " << action->text().toStdString();
      items[key].push_back(action->text());
    }
    ExpectUnique(items, where + ", card menu");

    CWizClock wizard(nullptr, m_Dialogs, m_FileSystem.files, CMessages(nullptr, &m_Services.texts));
    wizard.show();
    ExpectUnique(Mnemonics(wizard), language == 0 ? "English wizard" : "Russian wizard");
    // Guards the uniqueness check, which would pass on an empty map.
    EXPECT_GE(Mnemonics(wizard).size(), 11u);
  }
}

TEST_F(KeyboardTest, MnemonicsRunTheCommandsAndReachTheLists) {
  CTestWin& window = Open();
  // The slot list and the clock commands are enabled only with a formatted card, and a disabled
  // control takes neither a letter nor the focus.
  FormatCard();
  window.show();
  window.activateWindow();
  // Qt runs shortcuts only in the active window, so the key presses must wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // A mnemonic presses its button as a click does, released a moment later.
  auto press = [&](Qt::Key key) {
    QTest::keyClick(&window, key, Qt::AltModifier);
    QTest::qWait(200);
  };
  press(Qt::Key_O);
  // No file is queued, so the dialog counts as cancelled and the window is free for the next key.
  ASSERT_EQ(m_Dialogs.m_Requests.size(), 1u) << "Alt+O opens a clip";
  press(Qt::Key_M);
  EXPECT_EQ(QApplication::focusWidget(), window.Control(ID_CARD_LIST));
  press(Qt::Key_S);
  EXPECT_EQ(QApplication::focusWidget(), window.SlotList());
  press(Qt::Key_T);
  ASSERT_EQ(m_Dialogs.m_Requests.size(), 2u) << "Alt+T reads the clock to a file";
  EXPECT_TRUE(m_Dialogs.m_Requests[1].save);
}
}  // namespace
