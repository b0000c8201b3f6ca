#include "cli/PngFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "clock/CPicture.h"
#include "video/CDataFile.h"

namespace {
// Encodes in memory, then writes through the output-file rule (temporary file, renamed when whole).
bool SavePng(const QImage& image, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;
  return WriteWholeFile(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
}  // namespace

bool WritePicturePng(const CPicture& picture, const std::string& path) {
  if (picture.IsEmpty()) return false;
  QImage image(picture.GetWidth(), picture.GetHeight(), QImage::Format_RGB32);
  for (int y = 0; y < picture.GetHeight(); ++y) {
    const std::uint32_t* from = picture.GetRow(y);
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Qt wants 0xFF in the top byte of RGB32; the picture keeps its transparency there.
    for (int x = 0; x < picture.GetWidth(); ++x) to[x] = from[x] | 0xFF000000u;
  }
  return SavePng(image, path);
}

bool WritePictureAlphaPng(const CPicture& picture, const std::string& path) {
  if (picture.IsEmpty()) return false;
  QImage image(picture.GetWidth(), picture.GetHeight(), QImage::Format_ARGB32);
  for (int y = 0; y < picture.GetHeight(); ++y) {
    const std::uint32_t* from = picture.GetRow(y);
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Same byte order as Qt's ARGB32, but the top byte is a transparency rather than an opacity.
    for (int x = 0; x < picture.GetWidth(); ++x) to[x] = from[x] ^ 0xFF000000u;
  }
  return SavePng(image, path);
}
