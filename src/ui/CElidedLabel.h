// A label that shows a text too wide for it cut at its end, where the eye expects it, with the whole
// text as its tool tip. It may be made as narrow as the layout wants: it never widens the window.
#pragma once
#include <QLabel>

class CElidedLabel : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;

  void SetFullText(const QString& text);
  // The text as drawn.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void UpdateToolTip();
};
