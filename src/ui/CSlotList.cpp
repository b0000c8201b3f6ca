#include "ui/CSlotList.h"

#include <QBitmap>
#include <QDrag>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "ops/SlotViews.h"
#include "ui/CPictureBox.h"

namespace {
const QString SLOT_MIME_TYPE = QStringLiteral("application/x-vintrel-slot");
constexpr int ICON_SPACING_X = 110;
constexpr int ICON_SPACING_Y = 120;
// The drag image hangs 10 pixels right of and 14 pixels below the cursor.
const QPoint DRAG_HOT_SPOT(-10, -14);

QPixmap BlackThumbnail() {
  QPixmap pixmap(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  pixmap.fill(Qt::black);
  return pixmap;
}
}  // namespace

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
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  setFrameShape(QFrame::StyledPanel);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  for (int slot = 0; slot < SLOT_ROWS; ++slot) {
    auto* item = new QListWidgetItem(QIcon(BlackThumbnail()), QString(), this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  }
}

void CSlotList::SetLabel(int slot, const std::string& text) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  QString label = QString::fromStdString(text);
  row->setText(label);
  // A label cut short shows in full as a tool tip.
  row->setToolTip(label);
}

void CSlotList::SetThumbnail(int slot, const CPicture* thumbnail) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  if (thumbnail == nullptr) {
    row->setIcon(QIcon(BlackThumbnail()));
  } else {
    row->setIcon(QIcon(QPixmap::fromImage(PictureToImage(*thumbnail))));
  }
  viewport()->repaint();
}

int CSlotList::GetSelectedSlot() const {
  for (int slot = 0; slot < count(); ++slot) {
    if (item(slot)->isSelected()) return slot;
  }
  return -1;
}

void CSlotList::ClearSlotSelection(int slot) {
  QListWidgetItem* row = item(slot);
  if (row == nullptr) return;
  row->setSelected(false);
  if (currentRow() == slot) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

bool CSlotList::BeginDrag(int row) {
  // The clock background cannot be moved, and an empty slot has nothing to move.
  if (row <= 0 || row >= count() || !m_IsSlotUsed || !m_IsSlotUsed(row)) return false;
  m_DragSource = row;
  m_Dragging = true;
  m_DropTarget = -1;
  m_DropAllowed = false;
  viewport()->setCursor(Qt::ForbiddenCursor);
  return true;
}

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
  if (m_DropTarget != -1) SetDropHighlight(m_DropTarget, false);
  if (IsValidTarget(row) && m_MoveSlot) m_MoveSlot(m_DragSource, row);
}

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

bool CSlotList::IsDropHighlighted(int row) const {
  const QListWidgetItem* entry = item(row);
  return entry != nullptr && entry->data(Qt::BackgroundRole).isValid();
}

void CSlotList::SetDropHighlight(int row, bool on) {
  QListWidgetItem* entry = item(row);
  if (entry == nullptr) return;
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

void CSlotList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    emit DeleteRequested();
  } else if (event->key() == Qt::Key_Space) {
    emit LoopRequested();
  } else {
    QListWidget::keyPressEvent(event);
  }
}

void CSlotList::startDrag(Qt::DropActions) {
  int row = currentRow();
  if (!BeginDrag(row)) return;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setData(SLOT_MIME_TYPE, QByteArray::number(row));
  drag->setMimeData(data);
  drag->setPixmap(MakeDragPixmap(row));
  drag->setHotSpot(DRAG_HOT_SPOT);
  drag->setDragCursor(MakeDropAllowedCursor().pixmap(), Qt::MoveAction);
  drag->exec(Qt::MoveAction);
  // Dropped outside the list, or cancelled: end the drag without a move.
  EndDrag(-1);
}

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
  Hover(indexAt(event->position().toPoint()).row(), false);
  if (m_DropAllowed) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CSlotList::dragLeaveEvent(QDragLeaveEvent*) {
  if (m_Dragging) Hover(-1, false);
}

void CSlotList::dropEvent(QDropEvent* event) {
  if (!m_Dragging) {
    event->ignore();
    return;
  }
  EndDrag(indexAt(event->position().toPoint()).row());
  event->acceptProposedAction();
}
