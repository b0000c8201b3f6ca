// A static control that shows a CPicture (its canvas), stretched to the control without blending when
// the sizes differ. Code draws into GetPicture() and calls update() (or repaint()) to show it.
#pragma once
#include <QImage>
#include <QWidget>

#include "clock/CPicture.h"

class CPictureBox : public QWidget {
public:
  explicit CPictureBox(QWidget* parent = nullptr);

  // Creates the width x height canvas; before it exists the control paints nothing.
  void CreateCanvas(int width, int height);
  bool HasCanvas() const { return m_HasCanvas; }
  CPicture& GetPicture() { return m_Picture; }

  // Copies picture into the canvas (scaled to the canvas size when it differs), or fills the canvas
  // with opaque black for nullptr, and repaints at once.
  void ShowPicture(const CPicture* picture);
  // The canvas as Qt shows it: the transparency byte forced to 0xFF, since Format_RGB32 needs it.
  QImage ToImage() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  CPicture m_Picture;
  bool m_HasCanvas = false;
};

// A copy of picture in Format_RGB32 with the top byte of every pixel set.
QImage PictureToImage(const CPicture& picture);
