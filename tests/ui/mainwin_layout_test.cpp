#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

#include "ui/MainWinLayout.h"
#include "UiFixture.h"

namespace {
class MainWinLayoutTest : public UiFixture {};

// The rectangle is relative to the control's parent, so moving the whole window does not change
// it.
QRect Place(CMainWin& window, int id) { return window.Control(id)->geometry(); }

// Every control in the window, not under another, and at least as large as its text needs.
void ExpectNothingCutOff(CMainWin& window, const std::string& where) {
  std::vector<std::pair<int, QRect>> leaves;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    QWidget* widget = window.Control(control.id);
    ASSERT_EQ(window.findChild<QWidget*>(QString::number(control.id)), widget) << control.id;
    QRect place(widget->mapTo(&window, QPoint()), widget->size());
    EXPECT_TRUE(window.rect().contains(place)) << where << ": " << control.id << " lies outside the window";
    QSize needed = widget->minimumSizeHint().expandedTo(widget->minimumSize());
    EXPECT_GE(place.width(), needed.width()) << where << ": " << control.id;
    EXPECT_GE(place.height(), needed.height()) << where << ": " << control.id;
    if (control.kind != ControlKind::GROUP_BOX) leaves.push_back({control.id, place});
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    for (std::size_t j = i + 1; j < leaves.size(); ++j) {
      EXPECT_FALSE(leaves[i].second.intersects(leaves[j].second))
          << where << ": " << leaves[i].first << " overlaps " << leaves[j].first;
    }
  }
}

TEST_F(MainWinLayoutTest, NothingIsCutOffAtTheDefaultAndTheMinimumSizeInBothArrangementsAndLanguages) {
  // The screens a small window must fit, in logical pixels, less a title bar and borders: 1366 x 768
  // at 1x takes the template's column; 1280 x 720 at 1.5x and 1600 x 1000 at 2x the short one.
  const QSize frame(12, 38);
  struct Screen {
    Arrangement arrangement;
    QSize logical;
  };
  const Screen screens[] = {{Arrangement::TALL, {1366, 768}}, {Arrangement::SHORT, {853, 480}},
                            {Arrangement::SHORT, {800, 500}}};
  for (int language : {0, 1}) {
    m_Profile.WriteInt("Layout", "Language", language);
    CTestWin& window = Open();
    // Long texts where the window shows them: a card and a clip.
    FormatCard();
    PlaceClip(3, 10, 250, true);
    window.Control(ID_PROGRESS)->show();
    window.Control(ID_PERCENT)->show();
    window.Control(ID_ABORT)->show();
    window.show();
    for (Arrangement arrangement : {Arrangement::TALL, Arrangement::SHORT}) {
      window.SetArrangement(arrangement);
      std::string name = std::string(language == 0 ? "English" : "Russian") +
                         (arrangement == Arrangement::TALL ? ", tall" : ", short");
      for (QSize size : {window.DefaultSize(), window.minimumSize()}) {
        window.resize(size);
        QCoreApplication::processEvents();
        ExpectNothingCutOff(window, name + (size == window.minimumSize() ? " at the minimum" : " at the default"));
      }
      for (const Screen& screen : screens) {
        if (screen.arrangement != arrangement) continue;
        EXPECT_LE(window.minimumWidth() + frame.width(), screen.logical.width()) << name;
        EXPECT_LE(window.minimumHeight() + frame.height(), screen.logical.height()) << name;
      }
    }
  }
}

TEST_F(MainWinLayoutTest, TabOrderFollowsTheTemplate) {
  CTestWin& window = Open();
  std::vector<QWidget*> expected;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    QWidget* widget = window.Control(control.id);
    // Group boxes and controls that refuse focus are no stops for the Tab key, so they are left
    // out of the expected order.
    if (control.kind != ControlKind::GROUP_BOX && widget->focusPolicy() != Qt::NoFocus) expected.push_back(widget);
  }
  // Guards the loop below, which would check next to nothing if the filter above let only a few
  // controls through.
  ASSERT_GT(expected.size(), 10u);
  QWidget* walker = expected.front();
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // Moves on at least one step, since the walker still stands on the previous control, and then
    // passes over widgets of this window that take no focus.
    do walker = walker->nextInFocusChain();
    while (walker->window() == &window && walker->focusPolicy() == Qt::NoFocus);
    // Focus proxies and inner widgets aside, the next focusable control is the template's next one.
    while (std::find(expected.begin(), expected.end(), walker) == expected.end()) walker = walker->nextInFocusChain();
    EXPECT_EQ(walker, expected[i]) << i;
  }
}

// The window's icon is the program's real icon at every size a desktop asks for, not a small
// picture blown up.
TEST_F(MainWinLayoutTest, TheWindowCarriesTheIconAtLargeSizes) {
  CTestWin& window = Open();
  QList<QSize> sizes = window.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(256, 256))) << sizes.size() << " sizes";
  EXPECT_TRUE(sizes.contains(QSize(48, 48))) << sizes.size() << " sizes";
}

TEST_F(MainWinLayoutTest, GrowingTheWindowMovesAndWidensOnlyTheAnchoredControls) {
  CTestWin& window = Open();
  window.SetArrangement(Arrangement::TALL);
  window.show();
  window.resize(window.DefaultSize());
  QCoreApplication::processEvents();
  std::map<int, QRect> before;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) before[control.id] = Place(window, control.id);
  DialogBaseUnits units = DialogBaseUnits::Of(window.font());
  int dx = units.ToPixelsX(100);
  int dy = 40;
  window.resize(window.width() + dx, window.height() + dy);
  QCoreApplication::processEvents();
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    EXPECT_EQ(Place(window, control.id), ApplyAnchors(before[control.id], control.anchors, dx, dy)) << control.id;
  }
  EXPECT_EQ(Place(window, 1010).width(), before[1010].width() + dx);
  EXPECT_EQ(Place(window, 2003).left(), before[2003].left() + dx);
  EXPECT_EQ(Place(window, 2025).left(), before[2025].left());
  // Moves add up: shrinking back restores the template places.
  window.resize(window.width() - dx, window.height() - dy);
  QCoreApplication::processEvents();
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    EXPECT_EQ(Place(window, control.id), before[control.id]) << control.id;
  }
}

TEST_F(MainWinLayoutTest, MinimiseAndRestoreLeaveEveryControlInPlace) {
  CTestWin& window = Open();
  window.show();
  // Off the template size first, so that a restore measured from the template would show.
  window.resize(window.width() + 37, window.height() + 23);
  QCoreApplication::processEvents();
  std::map<int, QRect> before;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) before[control.id] = Place(window, control.id);
  window.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isMinimized());
  window.showNormal();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isMinimized());
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    EXPECT_EQ(Place(window, control.id), before[control.id]) << control.id;
  }
  // The offscreen platform keeps the size while minimised; a desktop that reports an empty client
  // area instead is played here through the resize handler with those sizes.
  QSize normal = window.size();
  QSize minimum = window.minimumSize();
  // The minimum size would stop the window from shrinking to the tiny sizes below, so it is lifted
  // for the loop and put back afterwards.
  window.setMinimumSize(0, 0);
  for (QSize minimised : {QSize(0, 0), QSize(1, 1)}) {
    window.resize(minimised);
    QCoreApplication::processEvents();
    window.resize(normal);
    QCoreApplication::processEvents();
    for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
      // Compared with the places before minimising, so an error that adds up over the two rounds
      // would show as well.
      EXPECT_EQ(Place(window, control.id), before[control.id]) << control.id << " after " << minimised.width();
    }
  }
  window.setMinimumSize(minimum);
}

TEST_F(MainWinLayoutTest, EnterAndEscapeDoNothing) {
  CTestWin& window = Open();
  window.show();
  auto* openClip = static_cast<QPushButton*>(window.Control(2006));
  ASSERT_TRUE(openClip->isEnabled());
  openClip->setFocus();
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(openClip, &press);
    QKeyEvent pressWindow(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &pressWindow);
  }
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(m_Dialogs.m_Requests.empty());  // the button was not pressed
}

TEST_F(MainWinLayoutTest, CloseIsRefusedWhileBusy) {
  CTestWin& window = Open();
  window.show();
  window.Session().BeginProgress(10);
  // close() returns false when the window's close handler refuses the request. The same call
  // succeeds below once the progress has ended.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.Session().EndProgress();
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWinLayoutTest, LayoutAndClipFileAreSavedAtDestruction) {
  m_Profile.WriteString("General", "File", "/clips/a.dv");
  Open().show();
  m_Window->setGeometry(50, 60, 700, 800);
  QCoreApplication::processEvents();
  // Destroying the window is what writes the layout; the profile belongs to the fixture and can
  // still be read afterwards.
  m_Window.reset();
  EXPECT_EQ(m_Profile.GetInt("Layout", "Left", -1), 50);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Top", -1), 60);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Width", -1), 700);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Height", -1), 800);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Maximized", -1), 0);
  EXPECT_EQ(m_Profile.GetString("General", "File", ""), "/clips/a.dv");
}

TEST_F(MainWinLayoutTest, MaximizedWindowReopensMaximizedAndKeepsItsRestoredRectangle) {
  for (const char* key : {"Left", "Top"}) m_Profile.WriteInt("Layout", key, 30);
  // Within the test platform's 800 x 800 screen.
  m_Profile.WriteInt("Layout", "Width", 750);
  m_Profile.WriteInt("Layout", "Height", 700);
  m_Profile.WriteInt("Layout", "Maximized", 1);
  CTestWin& window = Open();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isMaximized());
  // The controls follow the maximised size: Abort keeps its place at the right edge.
  QRect abort(window.Control(ID_ABORT)->mapTo(&window, QPoint()), window.Control(ID_ABORT)->size());
  EXPECT_EQ(window.width() - abort.right() - 1, window.layout()->contentsMargins().right());
  m_Window.reset();
  EXPECT_EQ(m_Profile.GetInt("Layout", "Maximized", 0), 1);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Left", -1), 30);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Width", -1), 750);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Height", -1), 700);
}
}  // namespace
