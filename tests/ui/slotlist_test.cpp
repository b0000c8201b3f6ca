/*
 * Checks the slot list of a real window against a formatted card, comparing what the list shows
 * with the slots that the session's disk holds. A drag passes through BeginDrag, which settles
 * whether there is a clip to move, Hover, which picks the target and its highlight, and EndDrag,
 * which carries out the move and clears the drag state. Some tests call these directly, others
 * send Qt mouse, key and drop events. Tests that paint or aim at screen positions show the window
 * first.
 */
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

#include "clock/CPicture.h"

#include "UiFixture.h"

namespace {
// A formatted card with clips in slots 2 (start 0) and 5 (start 10); slot 7 is empty.
class SlotListTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    Open();
    // Formatting comes before the clips, as it would empty their slots.
    FormatCard();
    PlaceClip(2, 0, 10);
    PlaceClip(5, 10, 6);
  }
  CSlotList& List() { return *m_Window->SlotList(); }
  const SlotInfo& Slot(int slot) { return m_Window->Session().m_Disk.m_Slots[static_cast<std::size_t>(slot)]; }
  // The mouse on the list's viewport with the left button held (QTest's moves carry no buttons).
  void Mouse(QEvent::Type type, QPoint at) {
    // On a release Qt reports the buttons still down, which are none; a move without a button
    // would be taken for hovering and not for a drag.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, List().viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(List().viewport(), &event);
  }
  QPoint Centre(int row) { return List().visualItemRect(List().item(row)).center(); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&List(), &press);
  }
};

TEST_F(SlotListTest, NineFixedRowsWithThumbnailsAndLabels) {
  ASSERT_EQ(List().count(), 9);
  EXPECT_EQ(List().iconSize(), QSize(90, 72));
  EXPECT_EQ(List().gridSize(), QSize(110, 120));
  EXPECT_EQ(List().selectionMode(), QAbstractItemView::SingleSelection);
  // Ten clusters read as frame 09: the time is one less than the cluster count. Slot 7 has no clip
  // and so shows its number alone.
  EXPECT_EQ(List().item(2)->text().toStdString(), "02\n0:00:00.09 \n (1.2 MB)");
  EXPECT_EQ(List().item(7)->text().toStdString(), "07");
}

TEST_F(SlotListTest, DragStartsOnlyFromAUsedClipSlot) {
  EXPECT_FALSE(List().BeginDrag(0));  // the clock background stays put
  EXPECT_FALSE(List().BeginDrag(7));  // nothing to move
  EXPECT_FALSE(List().IsDragging());
  EXPECT_TRUE(List().BeginDrag(2));
  EXPECT_TRUE(List().IsDragging());
  EXPECT_EQ(List().GetDropTarget(), -1);
  EXPECT_FALSE(List().IsDropAllowed());
}

TEST_F(SlotListTest, HoverHighlightsOnlyValidTargets) {
  ASSERT_TRUE(List().BeginDrag(2));
  struct Step {
    int row;
    bool allowed;
    const char* why;
  };
  const Step steps[] = {{5, true, "another clip slot"},  {0, false, "the clock background"},
                        {2, false, "the source itself"}, {7, true, "an empty clip slot"},
                        {-1, false, "outside the list"}};
  for (const Step& step : steps) {
    List().Hover(step.row, false);
    EXPECT_EQ(List().IsDropAllowed(), step.allowed) << step.why;
    // The target follows the cursor even where a drop is refused, -1 included; the permission and
    // the highlight depend on the row being valid.
    EXPECT_EQ(List().GetDropTarget(), step.row) << step.why;
    // All rows are looked at, so a highlight left behind by the step before is caught too: going
    // from 5 to 0 must put out row 5.
    for (int row = 0; row < 9; ++row) {
      EXPECT_EQ(List().IsDropHighlighted(row), step.allowed && row == step.row) << step.why << " row " << row;
    }
  }
}

TEST_F(SlotListTest, DropOnAClipSlotSwapsAndOnAnEmptySlotMoves) {
  ASSERT_TRUE(List().BeginDrag(2));
  List().Hover(5, false);
  List().EndDrag(5);
  EXPECT_EQ(Slot(5).start, 0);
  EXPECT_EQ(Slot(2).start, 10);
  EXPECT_FALSE(List().IsDragging());
  EXPECT_FALSE(List().IsDropHighlighted(5));
  EXPECT_EQ(List().GetDropTarget(), -1);
  ASSERT_TRUE(List().BeginDrag(2));
  // No hover before this drop, so the row comes from EndDrag's argument.
  List().EndDrag(7);
  EXPECT_EQ(Slot(7).start, 10);
  EXPECT_EQ(Slot(2).length, 0);
  EXPECT_EQ(List().item(2)->text().toStdString(), "02");
}

TEST_F(SlotListTest, CtrlArrowsMoveTheSelectedClipAsADragDoes) {
  Select(2);
  Key(Qt::Key_Right, Qt::ControlModifier);  // onto 3, which is empty
  EXPECT_EQ(Slot(3).start, 0);
  EXPECT_EQ(Slot(2).length, 0);
  // The selection goes along with the clip, which is what lets the next key press move it on.
  EXPECT_EQ(List().GetSelectedSlot(), 3);
  Key(Qt::Key_Left, Qt::ControlModifier);  // back onto 2
  Key(Qt::Key_Left, Qt::ControlModifier);  // onto 1
  EXPECT_EQ(Slot(1).start, 0);
  Key(Qt::Key_Left, Qt::ControlModifier);  // never onto the clock background
  EXPECT_EQ(Slot(1).start, 0);
  EXPECT_EQ(Slot(0).length, 0);
  EXPECT_EQ(List().GetSelectedSlot(), 1);
  List().ClearSlotSelection(1);
  Select(7);  // an empty slot has nothing to move
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Slot(8).length, 0);
}

// The handler's false means that no slot changed, so the selection must not run ahead to row 3.
TEST_F(SlotListTest, ARefusedKeyMoveLeavesTheSelectionOnTheClip) {
  // As a cut-off move that cannot be finished first refuses every swap.
  List().m_MoveSlot = [](int, int) { return false; };
  Select(2);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(List().GetSelectedSlot(), 2);
  EXPECT_FALSE(List().item(3)->isSelected());
}

TEST_F(SlotListTest, DropOutsideOnSlotZeroOrOnItselfChangesNothing) {
  for (int row : {-1, 0, 2}) {
    ASSERT_TRUE(List().BeginDrag(2));
    List().EndDrag(row);
    EXPECT_EQ(Slot(2).start, 0) << row;
    EXPECT_EQ(Slot(2).length, 10) << row;
    EXPECT_EQ(Slot(0).length, 0) << row;
  }
}

TEST_F(SlotListTest, DropEventOnTheViewportFindsTheRowUnderTheCursor) {
  m_Window->show();
  // Lets the list lay out its items, so that the rectangles below match what is under the cursor.
  QCoreApplication::processEvents();
  // Begun by hand, because a drag run by Qt would hold the test in its own event loop.
  ASSERT_TRUE(List().BeginDrag(2));
  QMimeData data;
  data.setData("application/x-vintrel-slot", "2");
  QPointF point = List().visualItemRect(List().item(5)).center();
  QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  // A drop reaches a Qt item view through its viewport, and in the order enter, move, drop.
  QCoreApplication::sendEvent(List().viewport(), &enter);
  QDragMoveEvent move(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(List().viewport(), &move);
  EXPECT_TRUE(List().IsDropHighlighted(5));
  QDropEvent drop(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(List().viewport(), &drop);
  EXPECT_EQ(Slot(5).start, 0);
  EXPECT_FALSE(List().IsDragging());
}

TEST_F(SlotListTest, SpaceTogglesLoopOnAUsedClipSlotOnly) {
  auto* loop = static_cast<QPushButton*>(m_Window->Control(2025));
  Select(2);
  Key(Qt::Key_Space);
  EXPECT_EQ(Slot(2).loop, 1);
  EXPECT_TRUE(loop->isChecked());
  EXPECT_TRUE(List().item(2)->text().endsWith(" oo"));
  loop->click();
  EXPECT_EQ(Slot(2).loop, 0);
  EXPECT_FALSE(loop->isChecked());
  // A clip in slot 0 shows that Space is refused for the slot's sake and not because it is empty;
  // clusters 20 to 22 lie clear of both other clips.
  PlaceClip(0, 20, 3);
  Select(0);
  int before = Slot(0).loop;
  Key(Qt::Key_Space);
  EXPECT_EQ(Slot(0).loop, before);
}

TEST_F(SlotListTest, DeleteKeyAndDoubleClickRunTheirCommands) {
  Select(5);
  Key(Qt::Key_Delete);
  ASSERT_EQ(m_Window->m_Boxes.size(), 1u);
  EXPECT_EQ(m_Window->m_Boxes[0].text, "Delete clip 05?");
  EXPECT_EQ(Slot(5).length, 6);  // answered No
  emit List().itemDoubleClicked(List().item(5));
  EXPECT_EQ(m_Window->m_PreviewedSlots, std::vector<int>{5});
}

TEST_F(SlotListTest, ThumbnailsKeepTheirColoursInADisabledList) {
  m_Window->show();
  CPicture green;
  green.Create(90, 72);
  green.Fill(0x0000FF00, 0, 0, 90, 72);
  List().SetThumbnail(2, &green);
  // An operation running disables the list; Qt would draw its icons greyed out.
  List().setEnabled(false);
  QImage shown = List().viewport()->grab().toImage();
  // Offset (55, 38) is half the cell's width of 110 and about the middle of a 72-pixel thumbnail,
  // so the sample hits the picture and not the label.
  QPoint blank = List().visualItemRect(List().item(3)).topLeft() + QPoint(55, 38);
  QPoint clip = List().visualItemRect(List().item(2)).topLeft() + QPoint(55, 38);
  EXPECT_EQ(shown.pixelColor(blank), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(clip), QColor(Qt::green));
}

TEST_F(SlotListTest, ARefusedDragChangesNothingSelectionIncluded) {
  m_Window->show();
  QCoreApplication::processEvents();
  const struct {
    const char* why;
    QPoint from;
    int selectedAfter;
  } cases[] = {
      {"the clock background", Centre(0), 0},
      {"an empty slot", Centre(7), 7},
      {"no row at all", Centre(8) + QPoint(0, 70), -1},
  };
  for (const auto& entry : cases) {
    List().clearSelection();
    Mouse(QEvent::MouseButtonPress, entry.from);
    // The press itself may select a row; what counts is that the moves and the release do not
    // alter that.
    int pressed = List().GetSelectedSlot();
    // Halfway first, far enough to pass Qt's drag threshold, then row 4, which a view that took
    // this for a selection sweep would select.
    for (QPoint at : {(entry.from + Centre(4)) / 2, Centre(4)}) Mouse(QEvent::MouseMove, at);
    Mouse(QEvent::MouseButtonRelease, Centre(4));
    EXPECT_EQ(List().GetSelectedSlot(), pressed) << entry.why;
    EXPECT_FALSE(List().item(4)->isSelected()) << entry.why;
    EXPECT_FALSE(List().IsDragging()) << entry.why;
    EXPECT_EQ(Slot(4).length, 0) << entry.why;
    EXPECT_EQ(Slot(2).length, 10) << entry.why;
  }
}

TEST_F(SlotListTest, UsualLabelLinesShowInFullLongerOnesAreCutAtTheirEnd) {
  const QFontMetrics metrics(List().font());
  const struct {
    const char* label;
    bool cut;
  } cases[] = {
      {"Clock background\n0:00:09.24 \n (34.2 MB) oo", false},
      {"Фон часов \n0:00:09.24 \n (34.2 MB) oo", false},
      {"08 - Colour bars\n0:01:20.00 \n (1234.5 MB) oo", false},
      {"Clock background - Colour bars\n0:00:09.24 \n (34.2 MB)", true},
      {"01 - Новогодний концерт — тест\n0:00:09.24 \n (34.2 MB)", true},
  };
  for (const auto& entry : cases) {
    List().SetLabel(0, entry.label);
    QStringList lines = QString::fromUtf8(entry.label).split('\n');
    QStringList shown = List().ShownLabelLines(0);
    ASSERT_EQ(shown.size(), 3) << entry.label;
    EXPECT_EQ(shown.mid(1), lines.mid(1)) << entry.label;
    // Every line of the cell fits under the thumbnail, within the icon spacing.
    QRect cell = List().visualItemRect(List().item(0));
    // The three lines have the 120 - 72 = 48 pixels left under the thumbnail, so both bounds can
    // hold only with a line spacing of at most 16.
    EXPECT_GE(cell.height(), 72 + 3 * metrics.lineSpacing()) << entry.label;
    EXPECT_LE(cell.height(), 120) << entry.label;
    if (!entry.cut) {
      EXPECT_EQ(shown[0], lines[0]) << entry.label;
      EXPECT_EQ(List().item(0)->toolTip(), "") << entry.label;
    } else {
      // The line's start as far as it fits, then the ellipsis.
      QString start = shown[0].chopped(1);
      // The ellipsis is one UTF-16 unit, so dropping one unit leaves the text that was kept; at
      // least six characters of it must remain.
      EXPECT_TRUE(shown[0].endsWith(QChar(0x2026)) && start.size() >= 6 && lines[0].startsWith(start))
          << shown[0].toStdString();
      EXPECT_LE(metrics.horizontalAdvance(shown[0]), cell.width());
      // The tooltip carries the whole label when its first line was cut, and is empty otherwise.
      EXPECT_EQ(List().item(0)->toolTip().toStdString(), entry.label);
    }
  }
}
}  // namespace
