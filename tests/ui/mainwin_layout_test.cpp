#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "ui/MainWinLayout.h"
#include "UiFixture.h"

namespace {
class MainWinLayoutTest : public UiFixture {};

QRect Place(CMainWin& window, int id) { return window.Control(id)->geometry(); }

TEST_F(MainWinLayoutTest, EveryControlIsNamedByItsIdAndPlacedFromDialogUnits) {
  CTestWin& window = Open();
  DialogBaseUnits units = DialogBaseUnits::Of(window.font());
  ASSERT_GT(units.x, 0);
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    QWidget* widget = window.findChild<QWidget*>(QString::number(control.id));
    ASSERT_NE(widget, nullptr) << control.id;
    QRect expected = units.ToPixels(control.x, control.y, control.width, control.height);
    EXPECT_EQ(widget->pos(), expected.topLeft()) << control.id;
    EXPECT_EQ(widget->width(), expected.width()) << control.id;
  }
  EXPECT_EQ(window.minimumSize(), QSize(units.x * 304 / 4, units.y * 378 / 8));
}

TEST_F(MainWinLayoutTest, TabOrderFollowsTheTemplate) {
  CTestWin& window = Open();
  std::vector<QWidget*> expected;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    QWidget* widget = window.Control(control.id);
    if (control.kind != ControlKind::GROUP_BOX && widget->focusPolicy() != Qt::NoFocus) expected.push_back(widget);
  }
  ASSERT_GT(expected.size(), 10u);
  QWidget* walker = expected.front();
  for (std::size_t i = 1; i < expected.size(); ++i) {
    do walker = walker->nextInFocusChain();
    while (walker->window() == &window && walker->focusPolicy() == Qt::NoFocus);
    // Focus proxies and inner widgets aside, the next focusable control is the template's next one.
    while (std::find(expected.begin(), expected.end(), walker) == expected.end()) walker = walker->nextInFocusChain();
    EXPECT_EQ(walker, expected[i]) << i;
  }
}

TEST_F(MainWinLayoutTest, GrowingTheWindowMovesAndWidensOnlyTheAnchoredControls) {
  CTestWin& window = Open();
  window.show();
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
  window.setMinimumSize(0, 0);
  for (QSize minimised : {QSize(0, 0), QSize(1, 1)}) {
    window.resize(minimised);
    QCoreApplication::processEvents();
    window.resize(normal);
    QCoreApplication::processEvents();
    for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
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
  m_Profile.WriteInt("Layout", "Width", 650);
  m_Profile.WriteInt("Layout", "Height", 760);
  m_Profile.WriteInt("Layout", "Maximized", 1);
  CTestWin& window = Open();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isMaximized());
  // The controls follow the maximised size from their template places.
  DialogBaseUnits units = DialogBaseUnits::Of(window.font());
  int templateMargin = units.ToPixelsX(400) - units.ToPixelsX(336) - units.ToPixelsX(56);
  QRect abort = window.Control(2003)->geometry();
  EXPECT_EQ(window.width() - (abort.left() + abort.width()), templateMargin);
  m_Window.reset();
  EXPECT_EQ(m_Profile.GetInt("Layout", "Maximized", 0), 1);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Left", -1), 30);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Width", -1), 650);
  EXPECT_EQ(m_Profile.GetInt("Layout", "Height", -1), 760);
}
}  // namespace
