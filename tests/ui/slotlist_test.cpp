#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>

#include "UiFixture.h"

namespace {
// A formatted card with clips in slots 2 (start 0) and 5 (start 10); slot 7 is empty.
class SlotListTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    Open();
    FormatCard();
    PlaceClip(2, 0, 10);
    PlaceClip(5, 10, 6);
  }
  CSlotList& List() { return *m_Window->SlotList(); }
  const SlotInfo& Slot(int slot) { return m_Window->Session().m_Disk.m_Slots[static_cast<std::size_t>(slot)]; }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&List(), &press);
  }
};

TEST_F(SlotListTest, NineFixedRowsWithThumbnailsAndLabels) {
  ASSERT_EQ(List().count(), 9);
  EXPECT_EQ(List().iconSize(), QSize(90, 72));
  EXPECT_EQ(List().gridSize(), QSize(110, 120));
  EXPECT_EQ(List().selectionMode(), QAbstractItemView::SingleSelection);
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
    EXPECT_EQ(List().GetDropTarget(), step.row) << step.why;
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
  List().EndDrag(7);
  EXPECT_EQ(Slot(7).start, 10);
  EXPECT_EQ(Slot(2).length, 0);
  EXPECT_EQ(List().item(2)->text().toStdString(), "02");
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
  QCoreApplication::processEvents();
  ASSERT_TRUE(List().BeginDrag(2));
  QMimeData data;
  data.setData("application/x-vintrel-slot", "2");
  QPointF point = List().visualItemRect(List().item(5)).center();
  QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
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
}  // namespace
