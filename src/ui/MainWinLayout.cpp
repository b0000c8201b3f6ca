#include "ui/MainWinLayout.h"

#include <QFontMetrics>

DialogBaseUnits DialogBaseUnits::Of(const QFont& font) {
  QFontMetrics metrics(font);
  constexpr int LETTERS = 52;
  int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  units.x = (width + LETTERS / 2) / LETTERS;
  units.y = metrics.height();
  return units;
}

QRect DialogBaseUnits::ToPixels(int left, int top, int width, int height) const {
  return QRect(ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height));
}

QFont DialogFont() {
  // fontconfig files "MS Sans Serif" under sans-serif, which is DejaVu Sans on Debian. The faces are
  // named because fontconfig's own fallback for a missing face can be a monospaced one (Liberation
  // Mono where only the Liberation fonts are installed).
  QFont font;
  font.setFamilies(DIALOG_FONT_FAMILIES);
  font.setPointSize(DIALOG_FONT_POINTS);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QRect ApplyAnchors(const QRect& place, int anchors, int dx, int dy) {
  QRect moved = place;
  if (anchors & ANCHOR_MOVE_X) moved.moveLeft(moved.left() + dx);
  if (anchors & ANCHOR_MOVE_Y) moved.moveTop(moved.top() + dy);
  if (anchors & ANCHOR_GROW_X) moved.setWidth(moved.width() + dx);
  if (anchors & ANCHOR_GROW_Y) moved.setHeight(moved.height() + dy);
  return moved;
}
