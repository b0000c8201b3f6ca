/*
 * Paints the text on one line, cut to the current width at each paint, while text() keeps it
 * whole; SetFullText, a resize or a font change decides the tool tip anew.
 */
#include "ui/CElidedLabel.h"

#include <QEvent>
#include <QPainter>

void CElidedLabel::SetFullText(const QString& text) {
  setText(text);
  UpdateToolTip();
  update();
}

QString CElidedLabel::ShownText() const {
  // contentsRect() already leaves out the frame, so only the margins come off: 100 pixels with
  // margin 4 leave 92.
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize CElidedLabel::minimumSizeHint() const {
  QSize hint = QLabel::minimumSizeHint();
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("...")) + 2 * (margin() + frameWidth()), hint.height());
}

void CElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
  painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, ShownText());
}

void CElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

void CElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateToolTip();
}

// An empty tool tip shows nothing, so a text that fits again drops the earlier one.
void CElidedLabel::UpdateToolTip() { setToolTip(ShownText() != text() ? text() : QString()); }
