// A label that shows a text too wide for it cut in the middle, so that both its start and its end stay
// visible, with the whole text as its tool tip.
#pragma once
#include <QLabel>

class CElidedLabel : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;

  void SetFullText(const QString& text);
  // The text as drawn.
  QString ShownText() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void UpdateToolTip();
};
