// ReadClockPicture: one clock wizard picture, the frame size enforced.
#include <cctype>

#include "clock/CPicture.h"

namespace {
bool HasBmpExtension(const std::string& path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot);
  for (char& letter : extension) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return extension == ".bmp";
}

// The reader's code for path: its header's size first, so that a wrong size is refused before any pixel
// is read (a run-length header can ask for gigabytes), then the pixels.
int LoadSizedPicture(IFiles& files, const std::string& path, CPicture& target, bool& wrongSize) {
  bool bmp = HasBmpExtension(path);
  int width = 0;
  int height = 0;
  int result = bmp ? CPicture::ReadBmpSize(files, path, width, height)
                   : CPicture::ReadTgaSize(files, path, width, height);
  wrongSize = result == PICTURE_LOADED && (width != CLOCK_PICTURE_WIDTH || height != CLOCK_PICTURE_HEIGHT);
  if (result != PICTURE_LOADED || wrongSize) return result;
  result = bmp ? target.LoadBmpPair(files, path) : target.LoadTga(files, path);
  wrongSize = result == PICTURE_LOADED &&
              (target.GetWidth() != CLOCK_PICTURE_WIDTH || target.GetHeight() != CLOCK_PICTURE_HEIGHT);
  return result;
}
}  // namespace

int ReadClockPicture(IFiles& files, const std::string& path, CPicture& target) {
  bool wrongSize = false;
  int result = LoadSizedPicture(files, path, target, wrongSize);
  if (result != PICTURE_LOADED) return result;
  if (!wrongSize) return PICTURE_LOADED;
  target.Release();
  return PICTURE_WRONG_SIZE;
}
