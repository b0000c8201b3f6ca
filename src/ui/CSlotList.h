// The slot list: nine fixed icon rows (row i is slot i) with 90 x 72 thumbnails and multi-line labels,
// single selection, and the drag of a used clip slot 1-8 onto another clip slot. The drag is split
// into steps (BeginDrag, Hover, EndDrag) that the Qt drag events drive and tests can call directly.
// A label line too wide for its cell is cut at its end, and the whole label becomes the tool tip.
#pragma once
#include <QCursor>
#include <QListWidget>
#include <functional>
#include <string>

class CPicture;

constexpr int SLOT_ROWS = 9;

class CSlotList : public QListWidget {
  Q_OBJECT
public:
  explicit CSlotList(QWidget* parent = nullptr);

  // Whether a slot holds a clip (drags start only from used slots), and the move of a drop: true when
  // the clip went (it may be refused).
  std::function<bool(int slot)> m_IsSlotUsed;
  std::function<bool(int source, int target)> m_MoveSlot;

  void SetLabel(int slot, const std::string& text);
  // What a screen reader reads for the row; its description is the list's own.
  void SetAccessibleName(int slot, const std::string& name);
  // The label's lines as drawn: at most three, each cut at its end to the cell's width.
  QStringList ShownLabelLines(int slot) const;
  // The 90 x 72 thumbnail of slot, or black for nullptr.
  void SetThumbnail(int slot, const CPicture* thumbnail);
  int GetSelectedSlot() const;
  void ClearSlotSelection(int slot);

  // Drag steps. BeginDrag: false (no drag) for slot 0 or an empty slot. Hover: the row under the
  // cursor (-1 outside the list); with drop, moves the clip there when that row is a valid target.
  // EndDrag: the release over row, ending the drag.
  bool BeginDrag(int row);
  void Hover(int row, bool drop);
  void EndDrag(int row);
  // Ctrl+Left and Ctrl+Right: the selected clip moves onto the slot before or after it, which the
  // selection follows. False where a drag would not start or a drop not land, or the move was refused
  // (the selection stays on the clip).
  bool MoveByKey(int step);
  bool IsDragging() const { return m_Dragging; }
  int GetDragSource() const { return m_DragSource; }
  int GetDropTarget() const { return m_DropTarget; }
  bool IsDropHighlighted(int row) const;
  // True while the drop-allowed cursor is shown, false for the no-drop one.
  bool IsDropAllowed() const { return m_DropAllowed; }

signals:
  void DeleteRequested();
  void LoopRequested();
  void PreviewRequested();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool CanDrag(int row) const;
  bool IsValidTarget(int row) const { return row > 0 && row != m_DragSource; }
  void UpdateToolTip(QListWidgetItem* row);
  void SetDropHighlight(int row, bool on);
  QPixmap MakeDragPixmap(int row) const;

  bool m_Dragging = false;
  int m_DragSource = -1;
  int m_DropTarget = -1;
  bool m_DropAllowed = false;
  // A press on a row that cannot be dragged (or on no row): the moves that follow are swallowed, so
  // that the rows the mouse crosses are not selected.
  int m_PressedRow = -1;
  bool m_PressCanDrag = false;
  bool m_SwallowedMove = false;
};

// The drop-allowed cursor: an arrow with a small dotted rectangle under its tail, hot spot at the tip.
QCursor MakeDropAllowedCursor();
