#include "cli/PngFile.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "clock/CPicture.h"
#include "video/CDataFile.h"

namespace {
// Encodes in memory with libpng's simplified interface (errors come back as results, no jumps), then
// writes through the output-file rule (temporary file, renamed when whole). With alpha, a pixel's
// transparency t is stored as alpha 255 - t; without, the file has no alpha.
bool SavePng(IFiles& files, const CPicture& picture, const std::string& path, bool alpha) {
  if (picture.IsEmpty()) return false;
  std::size_t channels = alpha ? 4 : 3;
  std::size_t width = static_cast<std::size_t>(picture.GetWidth());
  std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(picture.GetHeight()) * channels);
  std::uint8_t* to = pixels.data();
  for (int y = 0; y < picture.GetHeight(); ++y) {
    const std::uint32_t* from = picture.GetRow(y);
    for (std::size_t x = 0; x < width; ++x, to += channels) {
      // The picture keeps blue lowest and its transparency in the top byte.
      to[0] = static_cast<std::uint8_t>(from[x] >> 16);
      to[1] = static_cast<std::uint8_t>(from[x] >> 8);
      to[2] = static_cast<std::uint8_t>(from[x]);
      if (alpha) to[3] = static_cast<std::uint8_t>(255 - (from[x] >> 24));
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.GetWidth());
  image.height = static_cast<png_uint_32>(picture.GetHeight());
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Room for the worst case (bigger than the pixels themselves), so the image is compressed once.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<std::uint8_t> bytes(size);
  bool encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return encoded && WriteWholeFile(files, path, bytes.data(), size);
}
}  // namespace

bool WritePicturePng(IFiles& files, const CPicture& picture, const std::string& path) {
  return SavePng(files, picture, path, false);
}

bool WritePictureAlphaPng(IFiles& files, const CPicture& picture, const std::string& path) {
  return SavePng(files, picture, path, true);
}
