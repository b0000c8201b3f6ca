/*
 * Shows the card's slots as a grid of thumbnails with labels and lets a clip be moved to another
 * slot by mouse or keyboard. Row numbers are slot numbers throughout. A mouse drag runs through
 * BeginDrag, Hover and EndDrag, which share the source row, the row under the cursor and the
 * dragging flag; the Qt event handlers only turn positions into rows and call them. The list does
 * not reorder its own items: both ways of moving call m_MoveSlot, and labels and thumbnails are
 * set from outside.
 */
#include "ui/CSlotList.h"

#include <QBitmap>
#include <QDrag>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ops/SlotViews.h"
#include "ui/CPictureBox.h"

namespace {
// Marks a drag as one of a slot; dragEnterEvent turns away data without it.
const QString SLOT_MIME_TYPE = QStringLiteral("application/x-vintrel-slot");
constexpr int ICON_SPACING_X = 110;
constexpr int ICON_SPACING_Y = 120;
// The drag image hangs 10 pixels right of and 14 pixels below the cursor.
const QPoint DRAG_HOT_SPOT(-10, -14);

// A cell: the thumbnail at the top, under it up to three label lines of this width.
constexpr int CELL_MARGIN = 2;
constexpr int LABEL_GAP = 2;
// 110 less three margins of 2 is 104. With a margin on each side a cell is 108 wide, which leaves
// 2 pixels of the grid step free.
constexpr int LABEL_WIDTH = ICON_SPACING_X - 3 * CELL_MARGIN;
constexpr int MAX_LABEL_LINES = 3;

QPixmap BlackThumbnail() {
  QPixmap pixmap(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  pixmap.fill(Qt::black);
  return pixmap;
}

// Cuts a label to what fits: lines after the third are dropped and each one left is elided on its
// own. Painting, tool tips and ShownLabelLines share it, so they agree on what is seen.
QStringList LabelLines(const QString& label, const QFontMetrics& metrics) {
  QStringList lines = label.split(QLatin1Char('\n'));
  while (lines.size() > MAX_LABEL_LINES) lines.removeLast();
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, LABEL_WIDTH);
  return lines;
}

// Draws a row as the list shows it: the thumbnail always as it is (Qt would grey it out while the
// list is disabled), a border round it when selected, and the label lines without word wrap.
class CSlotDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Room for three lines is reserved whatever the label holds, so that all cells are equally high.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    int label = MAX_LABEL_LINES * option.fontMetrics.lineSpacing();
    return QSize(LABEL_WIDTH + 2 * CELL_MARGIN, CELL_MARGIN + THUMBNAIL_HEIGHT + LABEL_GAP + label + CELL_MARGIN);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    // The drop highlight.
    QVariant background = index.data(Qt::BackgroundRole);
    // Rows carry a background only while SetDropHighlight has set one.
    if (background.isValid()) painter->fillRect(option.rect, background.value<QBrush>());
    QRect icon(option.rect.left() + (option.rect.width() - THUMBNAIL_WIDTH) / 2, option.rect.top() + CELL_MARGIN,
               THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    painter->drawPixmap(icon, index.data(Qt::DecorationRole).value<QIcon>().pixmap(icon.size()));
    if (option.state & QStyle::State_Selected) {
      painter->setPen(QPen(option.palette.color(Group(option), QPalette::Highlight), 2));
      painter->drawRect(icon.adjusted(-1, -1, 1, 1));
    }
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1 added before the
    // gap.
    PaintLabel(painter, option, index.data(Qt::DisplayRole).toString(), icon.bottom() + 1 + LABEL_GAP);
    painter->restore();
  }

private:
  // In a disabled list the border and the label take the palette's disabled colours, although the
  // thumbnail stays as it is.
  static QPalette::ColorGroup Group(const QStyleOptionViewItem& option) {
    return (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  }

  static void PaintLabel(QPainter* painter, const QStyleOptionViewItem& option, const QString& label, int top) {
    const QStringList lines = LabelLines(label, option.fontMetrics);
    const int lineHeight = option.fontMetrics.lineSpacing();
    const int left = option.rect.left() + (option.rect.width() - LABEL_WIDTH) / 2;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
      // One highlight round the whole label, as wide as its widest line.
      int width = 0;
      for (const QString& line : lines) width = std::max(width, option.fontMetrics.horizontalAdvance(line));
      // Two pixels wider than the text but no wider than the label column: a text of 60 gives 62,
      // which starts 21 pixels in from the left.
      width = std::min(width + 2, LABEL_WIDTH);
      painter->fillRect(QRect(left + (LABEL_WIDTH - width) / 2, top, width, lineHeight * static_cast<int>(lines.size())),
                        option.palette.color(Group(option), QPalette::Highlight));
    }
    painter->setPen(option.palette.color(Group(option), selected ? QPalette::HighlightedText : QPalette::Text));
    for (const QString& line : lines) {
      painter->drawText(QRect(left, top, LABEL_WIDTH, lineHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                        line);
      top += lineHeight;
    }
  }
};
}  // namespace

// Qt draws a pixel black where shape and mask are both set, white where only the mask is, and
// leaves it transparent where neither is. Filling the arrow in the mask but only outlining it in
// the shape therefore gives a white arrow with a black edge.
QCursor MakeDropAllowedCursor() {
  // 32 x 32 monochrome: the arrow's tip at (16, 8), a dotted rectangle under its tail.
  QBitmap shape(32, 32);
  QBitmap mask(32, 32);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  QPainter shapePainter(&shape);
  QPainter maskPainter(&mask);
  const QPolygon arrow({{16, 8}, {16, 24}, {20, 20}, {23, 26}, {25, 25}, {22, 19}, {27, 19}});
  maskPainter.setPen(Qt::color1);
  maskPainter.setBrush(Qt::color1);
  maskPainter.drawPolygon(arrow);
  shapePainter.setPen(Qt::color1);
  shapePainter.drawPolygon(arrow);
  // Steps of two leave a gap between the dots. The corners, such as (18, 27), are drawn by both
  // loops, which does no harm.
  for (int x = 18; x <= 30; x += 2) {
    for (int y : {27, 31}) {
      shapePainter.drawPoint(x, y);
      maskPainter.drawPoint(x, y);
    }
  }
  for (int y = 27; y <= 31; y += 2) {
    for (int x : {18, 30}) {
      shapePainter.drawPoint(x, y);
      maskPainter.drawPoint(x, y);
    }
  }
  // Both painters have to finish before the cursor is made from their bitmaps.
  shapePainter.end();
  maskPainter.end();
  return QCursor(shape, mask, 16, 8);
}

CSlotList::CSlotList(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT));
  setGridSize(QSize(ICON_SPACING_X, ICON_SPACING_Y));
  setItemDelegate(new CSlotDelegate(this));
  setTextElideMode(Qt::ElideRight);
  setFrameShape(QFrame::StyledPanel);
  // setMovement(Static) switches dragging and dropping off in Qt, so these calls have to stay
  // after it.
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The rows are made once, black and without a label, and the setters fill them in by slot
  // number.
  for (int slot = 0; slot < SLOT_ROWS; ++slot) {
    auto* item = new QListWidgetItem(QIcon(BlackThumbnail()), QString(), this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  }
}

// A slot outside the list has no item and is ignored, here and in the other setters.
void CSlotList::SetLabel(int slot, const std::string& text) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  row->setText(QString::fromStdString(text));
  UpdateToolTip(row);
}

void CSlotList::SetAccessibleName(int slot, const std::string& name) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  row->setData(Qt::AccessibleTextRole, QString::fromStdString(name));
  // This copies the list's own description as it is now; a later change to it reaches the row only
  // at the next call.
  row->setData(Qt::AccessibleDescriptionRole, accessibleDescription());
}

// The label as painted, cut and elided, or an empty list when there is no such row.
QStringList CSlotList::ShownLabelLines(int slot) const {
  const QListWidgetItem* row = item(slot);
  return row == nullptr ? QStringList() : LabelLines(row->text(), fontMetrics());
}

void CSlotList::UpdateToolTip(QListWidgetItem* row) {
  // A label cut short shows in full as a tool tip.
  QString label = row->text();
  // Joining the cut lines again gives the label back only if nothing was elided and no line was
  // dropped, so one comparison finds both cases.
  bool cut = LabelLines(label, fontMetrics()).join(QLatin1Char('\n')) != label;
  row->setToolTip(cut ? label : QString());
}

// A null thumbnail puts the black picture back.
void CSlotList::SetThumbnail(int slot, const CPicture* thumbnail) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  if (thumbnail == nullptr) {
    row->setIcon(QIcon(BlackThumbnail()));
  } else {
    row->setIcon(QIcon(QPixmap::fromImage(PictureToImage(*thumbnail))));
  }
  // repaint() draws at once instead of waiting for the event loop, so the picture shows even while
  // the caller is still busy.
  viewport()->repaint();
}

// Gives -1 when nothing is selected, which CanDrag refuses.
int CSlotList::GetSelectedSlot() const {
  for (int slot = 0; slot < count(); ++slot) {
    if (item(slot)->isSelected()) return slot;
  }
  return -1;
}

// Besides the selection, the current row is dropped if it is this one, since startDrag takes its
// source from the current row. NoUpdate keeps that step from touching the selection.
void CSlotList::ClearSlotSelection(int slot) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  row->setSelected(false);
  if (currentRow() == slot) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// Until m_IsSlotUsed is set, no row can be dragged.
bool CSlotList::CanDrag(int row) const {
  // The clock background cannot be moved, and an empty slot has nothing to move.
  return row > 0 && row < count() && m_IsSlotUsed && m_IsSlotUsed(row);
}

// Starts the state that Hover and EndDrag work on. There is no target yet, so the cursor begins as
// forbidden. When it returns false nothing has changed.
bool CSlotList::BeginDrag(int row) {
  if (!CanDrag(row)) return false;
  m_DragSource = row;
  m_Dragging = true;
  m_DropTarget = -1;
  m_DropAllowed = false;
  viewport()->setCursor(Qt::ForbiddenCursor);
  return true;
}

// Follows the cursor during a drag; a row outside the list counts as -1. Highlight and cursor
// change only when the row does, so moves within one cell cost nothing. Going from row 3 to row 4
// clears 3 first and then marks 4 if it is a valid target. With drop set, the clip is moved as
// well.
void CSlotList::Hover(int row, bool drop) {
  if (row < 0 || row >= count()) row = -1;
  if (row != m_DropTarget) {
    if (m_DropTarget != -1) SetDropHighlight(m_DropTarget, false);
    m_DropTarget = row;
    m_DropAllowed = IsValidTarget(row);
    if (m_DropAllowed) {
      viewport()->setCursor(MakeDropAllowedCursor());
      SetDropHighlight(row, true);
    } else {
      viewport()->setCursor(Qt::ForbiddenCursor);
    }
  }
  if (!drop) return;
  // The highlight goes before the move, so it is not left showing while m_MoveSlot runs.
  if (m_DropTarget != -1) SetDropHighlight(m_DropTarget, false);
  if (IsValidTarget(row) && m_MoveSlot) m_MoveSlot(m_DragSource, row);
}

// Ends a drag once: the flag is cleared first, so a second call returns at the top. The source row
// is reset last, because both Hover and ClearSlotSelection still need it.
void CSlotList::EndDrag(int row) {
  if (!m_Dragging) return;
  m_Dragging = false;
  viewport()->unsetCursor();
  Hover(row, true);
  ClearSlotSelection(m_DragSource);
  m_DropTarget = -1;
  m_DropAllowed = false;
  m_DragSource = -1;
}

// The background itself is the record of the highlight; no separate flag is kept.
bool CSlotList::IsDropHighlighted(int row) const {
  const QListWidgetItem* entry = item(row);
  return entry != nullptr && entry->data(Qt::BackgroundRole).isValid();
}

void CSlotList::SetDropHighlight(int row, bool on) {
  QListWidgetItem* entry = item(row);
  if (entry == nullptr) return;
  // An invalid QVariant removes the background, which is what paint and IsDropHighlighted test
  // for.
  entry->setData(Qt::BackgroundRole, on ? QVariant(palette().highlight()) : QVariant());
  viewport()->repaint();
}

QPixmap CSlotList::MakeDragPixmap(int row) const {
  // The row's icon and label as drawn.
  QRect area = visualItemRect(item(row));
  QPixmap pixmap(area.size());
  pixmap.fill(Qt::transparent);
  viewport()->render(&pixmap, QPoint(), QRegion(area));
  return pixmap;
}

bool CSlotList::MoveByKey(int step) {
  // The keyboard's drag: the selected clip onto the slot before or after it.
  int source = GetSelectedSlot();
  int target = source + step;
  // Slot 0 is not a target, so a step of -1 from slot 1 does nothing. With no selection the source
  // is -1 and CanDrag refuses it.
  if (!CanDrag(source) || target <= 0 || target >= count() || !m_MoveSlot) return false;
  if (!m_MoveSlot(source, target)) return false;
  ClearSlotSelection(source);
  // The selection follows the clip, so pressing the key again moves the same clip one slot
  // further.
  item(target)->setSelected(true);
  setCurrentRow(target, QItemSelectionModel::NoUpdate);
  return true;
}

// Ctrl with Left or Right is used up here even when the move is refused, so it does not fall
// through to Qt's own navigation. Delete and Space are only signalled; the action is up to the
// receiver.
void CSlotList::keyPressEvent(QKeyEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    MoveByKey(event->key() == Qt::Key_Left ? -1 : 1);
  } else if (event->key() == Qt::Key_Delete) {
    emit DeleteRequested();
  } else if (event->key() == Qt::Key_Space) {
    emit LoopRequested();
  } else {
    QListWidget::keyPressEvent(event);
  }
}

void CSlotList::mousePressEvent(QMouseEvent* event) {
  m_PressedRow = indexAt(event->position().toPoint()).row();
  // Settled once at the press and kept for the whole gesture, so mouseMoveEvent need not ask again
  // for each move.
  m_PressCanDrag = CanDrag(m_PressedRow);
  m_SwallowedMove = false;
  QListWidget::mousePressEvent(event);
}

void CSlotList::mouseMoveEvent(QMouseEvent* event) {
  // A refused drag changes nothing: Qt would otherwise select each row the held mouse crosses.
  if ((event->buttons() & Qt::LeftButton) && !m_PressCanDrag) {
    m_SwallowedMove = true;
    event->accept();
    return;
  }
  QListWidget::mouseMoveEvent(event);
}

// Pressed on an undraggable row 3 and released over row 5, the event is dropped and the selection
// stays. Released over row 3 again, or without any swallowed move, Qt handles it as usual.
void CSlotList::mouseReleaseEvent(QMouseEvent* event) {
  bool swallowed = m_SwallowedMove && indexAt(event->position().toPoint()).row() != m_PressedRow;
  m_SwallowedMove = false;
  m_PressCanDrag = false;
  // Released over another row: Qt would select it.
  if (swallowed) {
    event->accept();
    return;
  }
  QListWidget::mouseReleaseEvent(event);
}

void CSlotList::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // How much of a label fits depends on the font, so each tool tip has to be worked out anew.
    for (int slot = 0; slot < count(); ++slot) UpdateToolTip(item(slot));
  }
}

void CSlotList::startDrag(Qt::DropActions) {
  int row = currentRow();
  if (!BeginDrag(row)) return;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  // Only the format is checked on the way back; the row that is moved comes from m_DragSource.
  data->setData(SLOT_MIME_TYPE, QByteArray::number(row));
  drag->setMimeData(data);
  drag->setPixmap(MakeDragPixmap(row));
  drag->setHotSpot(DRAG_HOT_SPOT);
  drag->setDragCursor(MakeDropAllowedCursor().pixmap(), Qt::MoveAction);
  // exec() runs its own event loop until the drag is over, so the handlers below are called from
  // inside it. After a drop on the list, dropEvent has already ended the drag and the call that
  // follows does nothing.
  drag->exec(Qt::MoveAction);
  // Dropped outside the list, or cancelled: end the drag without a move.
  EndDrag(-1);
}

// m_Dragging limits this to a drag that this list began itself.
void CSlotList::dragEnterEvent(QDragEnterEvent* event) {
  if (m_Dragging && event->mimeData()->hasFormat(SLOT_MIME_TYPE)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CSlotList::dragMoveEvent(QDragMoveEvent* event) {
  if (!m_Dragging) {
    event->ignore();
    return;
  }
  // Updates m_DropAllowed for the row under the cursor, so it has to run before the test below.
  Hover(indexAt(event->position().toPoint()).row(), false);
  if (m_DropAllowed) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CSlotList::dragLeaveEvent(QDragLeaveEvent*) {
  // Takes the highlight off but leaves the drag running, so the cursor can come back and go on.
  if (m_Dragging) Hover(-1, false);
}

void CSlotList::dropEvent(QDropEvent* event) {
  if (!m_Dragging) {
    event->ignore();
    return;
  }
  // Makes the move. The base class's handler is not called, so Qt does not shift any items by
  // itself.
  EndDrag(indexAt(event->position().toPoint()).row());
  event->acceptProposedAction();
}
