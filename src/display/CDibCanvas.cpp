#include "display/CDibCanvas.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "ops/ITextPainter.h"

namespace {
constexpr int SCREEN_DOTS_PER_INCH = 96;
constexpr int TENTHS_PER_INCH = 720;  // tenths of a point
constexpr int ALIGN_RIGHT = 2;
constexpr int ALIGN_CENTRE = 6;
constexpr int ALIGN_BASELINE = 24;

// Qt's RGB32 wants 0xFF in the fourth byte, which the picture uses as transparency (0 opaque).
// Inverting it before and after drawing leaves untouched pixels as they were and makes drawn ones opaque.
void InvertTransparency(CPicture& picture) {
  std::uint32_t* pixel = picture.GetBits();
  std::size_t count = static_cast<std::size_t>(picture.GetWidth()) * static_cast<std::size_t>(picture.GetHeight());
  for (std::size_t i = 0; i < count; ++i) pixel[i] ^= 0xFF000000u;
}

QColor ToQColor(std::uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// The base-line origin of the text for a point placed by the alignment flags.
QPoint TextOrigin(const QFontMetrics& metrics, const QString& text, int x, int y, int alignment) {
  int width = metrics.horizontalAdvance(text);
  if ((alignment & ALIGN_CENTRE) == ALIGN_CENTRE) {
    x -= width / 2;
  } else if (alignment & ALIGN_RIGHT) {
    x -= width;
  }
  if ((alignment & ALIGN_BASELINE) != ALIGN_BASELINE) y += metrics.ascent();
  return QPoint(x, y);
}
}  // namespace

CDibCanvas::CDibCanvas(const CPicture& source) : CPicture(source, 0, 0, source.GetWidth(), source.GetHeight()) {}

void CDibCanvas::DrawOutlinedText(const std::string& face, int size, int x, int y, int alignment,
                                  std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) {
  DrawOutlinedTextOn(*this, face, size, x, y, alignment, textColour, outlineColour, text);
}

void DrawOutlinedTextOn(CPicture& picture, const std::string& face, int size, int x, int y, int alignment,
                        std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) {
  // Fonts need a running QGuiApplication; without one there is nothing to draw with.
  if (picture.IsEmpty() || text.empty() || !QGuiApplication::instance()) return;
  QImage image(reinterpret_cast<uchar*>(picture.GetBits()), picture.GetWidth(), picture.GetHeight(),
               picture.GetWidth() * 4, QImage::Format_RGB32);
  QFont font(QString::fromStdString(face));
  // Rounded like the point-size conversion of a screen drawing context.
  font.setPixelSize((size * SCREEN_DOTS_PER_INCH + TENTHS_PER_INCH / 2) / TENTHS_PER_INCH);
  QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

  InvertTransparency(picture);
  {
    QPainter painter(&image);
    painter.setFont(font);
    QPoint origin = TextOrigin(QFontMetrics(font, &image), qtext, x, y, alignment);
    painter.setPen(ToQColor(outlineColour));
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j) {
        if (i != 0 || j != 0) painter.drawText(origin + QPoint(i, j), qtext);
      }
    }
    painter.setPen(ToQColor(textColour));
    painter.drawText(origin, qtext);
  }
  InvertTransparency(picture);
}
