/*
 * Holds a picture of fixed size, the canvas, and stretches it to the widget on each paint. A
 * picture passed to ShowPicture is first brought to the canvas size, so a later paint needs only
 * the canvas and not the caller's picture. Until CreateCanvas has run, showing and painting do
 * nothing.
 */
#include "ui/CPictureBox.h"

#include <QPainter>
#include <cstring>

QImage PictureToImage(const CPicture& picture) {
  QImage image(picture.GetWidth(), picture.GetHeight(), QImage::Format_RGB32);
  for (int y = 0; y < picture.GetHeight(); ++y) {
    const std::uint32_t* source = picture.GetRow(y);
    auto* target = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    // CPicture's fourth byte is a transparency (0 opaque); Qt wants 0xFF there.
    for (int x = 0; x < picture.GetWidth(); ++x) target[x] = source[x] | 0xFF000000u;
  }
  return image;
}

CPictureBox::CPictureBox(QWidget* parent) : QWidget(parent) {
  // The paint covers the whole control: no background erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPictureBox::CreateCanvas(int width, int height) {
  m_Picture.Create(width, height);
  m_HasCanvas = true;
}

// The caller keeps ownership of picture, which is needed only during the call.
void CPictureBox::ShowPicture(const CPicture* picture) {
  if (!m_HasCanvas) return;
  if (picture == nullptr || picture->IsEmpty()) {
    m_Picture.Fill(0, 0, 0, 0, 0);
  } else if (picture->GetWidth() == m_Picture.GetWidth() && picture->GetHeight() == m_Picture.GetHeight()) {
    // Copies all rows as one block. The cast comes first so that the product is computed as
    // size_t.
    std::memcpy(m_Picture.GetBits(), picture->GetBits(),
                static_cast<std::size_t>(picture->GetWidth()) * picture->GetHeight() * sizeof(std::uint32_t));
  } else {
    // FastTransformation picks existing pixels instead of blending them, as the paint does.
    QImage scaled = PictureToImage(*picture).scaled(m_Picture.GetWidth(), m_Picture.GetHeight(),
                                                    Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < m_Picture.GetHeight(); ++y) {
      std::memcpy(m_Picture.GetRow(y), scaled.constScanLine(y),
                  static_cast<std::size_t>(m_Picture.GetWidth()) * sizeof(std::uint32_t));
    }
  }
  // Paints before returning, so a caller in a busy loop still shows each picture.
  repaint();
}

QImage CPictureBox::ToImage() const {
  return m_HasCanvas ? PictureToImage(m_Picture) : QImage();
}

void CPictureBox::paintEvent(QPaintEvent*) {
  if (!m_HasCanvas) return;
  QPainter painter(this);
  // No smoothing: stretching drops or repeats rows and columns, so the box shows the clip's own pixels.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  QImage image = ToImage();
  // At equal sizes the image is drawn pixel for pixel; otherwise it is stretched to fill the
  // widget, without keeping its proportions.
  if (image.size() == size()) {
    painter.drawImage(0, 0, image);
  } else {
    painter.drawImage(rect(), image);
  }
}
