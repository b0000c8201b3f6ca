// LoadClockPicture: one clock wizard picture, with its failure shown once and the frame size enforced.
#include <cctype>

#include "app/Messages.h"
#include "app/Texts.h"
#include "clock/CPicture.h"

namespace {
constexpr int FIRST_READER_MESSAGE = 10059;  // the message for reader code n is this + n
constexpr int WRONG_DIMENSIONS_MESSAGE = 10063;

// A dot before the last slash belongs to a directory, so "hands.bmp/hour" has no extension.
bool HasBmpExtension(const std::string& path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& letter : extension) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return extension == ".bmp";
}
}  // namespace

// Any name without a .bmp ending, in either case, goes to the TGA reader. Each failure shows one
// message and returns at once.
bool LoadClockPicture(const std::string& path, CPicture& target) {
  int result = HasBmpExtension(path) ? target.LoadBmpPair(path) : target.LoadTga(path);
  if (result != PICTURE_LOADED) {
    // Reader code 2, for example, selects message 10061.
    int id = FIRST_READER_MESSAGE + result;
    ShowMessageText(id, FormatText(id, path.c_str()), MsgKind::ERROR);
    return false;
  }
  // The size is known only after loading, so on this failure target still holds the picture of the
  // wrong size; callers must go by the result.
  if (target.GetWidth() != CLOCK_PICTURE_WIDTH || target.GetHeight() != CLOCK_PICTURE_HEIGHT) {
    ShowMessageText(WRONG_DIMENSIONS_MESSAGE,
                    FormatText(WRONG_DIMENSIONS_MESSAGE, path.c_str(), CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT),
                    MsgKind::ERROR);
    return false;
  }
  return true;
}
