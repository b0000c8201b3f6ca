// CPicture::LoadBmp and LoadBmpPair: uncompressed 16/24/32-bit BMP files and the "_W" companion.
#include <cstdlib>
#include <new>
#include <vector>

#include "app/ByteOrder.h"
#include "clock/CPicture.h"
#include "clock/PixelConversion.h"
#include "video/CDataFile.h"

namespace {
constexpr std::size_t BMP_HEADER_SIZE = 38;  // file header and the first 24 bytes of the information header

struct BmpLayout {
  int width = 0;
  int height = 0;
  bool topRowFirst = false;
  int bytesPerPixel = 0;
  std::uint64_t dataOffset = 0;
  std::uint64_t rowBytes = 0;
};

int ParseBmpHeader(const std::uint8_t* header, BmpLayout& layout) {
  int bitCount = ReadLittle16(header + 28);
  if (header[0] != 'B' || header[1] != 'M' || ReadLittle16(header + 26) != 1 ||
      (bitCount != 16 && bitCount != 24 && bitCount != 32) || ReadLittle32(header + 30) != 0)
    return PICTURE_UNSUPPORTED;
  auto width = static_cast<std::int32_t>(ReadLittle32(header + 18));
  auto storedHeight = static_cast<std::int64_t>(static_cast<std::int32_t>(ReadLittle32(header + 22)));
  std::int64_t height = std::llabs(storedHeight);
  // A negative width, or a height whose size has no positive int, describes no picture.
  if (width < 0 || height > INT32_MAX) return PICTURE_UNSUPPORTED;
  layout.width = width;
  layout.height = static_cast<int>(height);
  layout.topRowFirst = storedHeight < 0;
  layout.bytesPerPixel = bitCount / 8;
  layout.dataOffset = ReadLittle32(header + 10);
  layout.rowBytes = (static_cast<std::uint64_t>(bitCount) * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  return PICTURE_LOADED;
}

// True when the file holds every stored row the header promises.
bool HoldsAllRows(const BmpLayout& layout, std::uint64_t fileLength) {
  if (layout.rowBytes == 0 || layout.height == 0) return true;
  if (layout.dataOffset > fileLength) return false;
  return static_cast<std::uint64_t>(layout.height) <= (fileLength - layout.dataOffset) / layout.rowBytes;
}

int ReadBmpLayout(CDataFile& file, BmpLayout& layout) {
  std::uint8_t header[BMP_HEADER_SIZE];
  file.ReadExact(header, sizeof header);
  return ParseBmpHeader(header, layout);
}

int ReadBmp(CDataFile& file, CPicture& picture) {
  BmpLayout layout;
  int result = ReadBmpLayout(file, layout);
  if (result != PICTURE_LOADED) return result;
  // Checked before allocating, so a forged size cannot ask for more memory than the file could fill.
  if (!HoldsAllRows(layout, file.GetLength())) return PICTURE_TRUNCATED;
  picture.Create(layout.width, layout.height);
  if (layout.width == 0 || layout.height == 0) return PICTURE_LOADED;
  file.Seek(layout.dataOffset);
  std::vector<std::uint8_t> row(layout.rowBytes);
  for (int stored = 0; stored < layout.height; ++stored) {
    file.ReadExact(row.data(), row.size());
    int y = layout.topRowFirst ? stored : layout.height - 1 - stored;
    ConvertRow(row.data(), layout.bytesPerPixel, layout.width, picture.GetRow(y));
  }
  return PICTURE_LOADED;
}

// Splits path into everything before the name, the name, and the extension (from the last dot).
void SplitPicturePath(const std::string& path, std::string& folder, std::string& name, std::string& extension) {
  std::size_t nameStart = path.find_last_of('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t dot = path.find_last_of('.');
  std::size_t nameEnd = dot == std::string::npos || dot < nameStart ? path.size() : dot;
  folder = path.substr(0, nameStart);
  name = path.substr(nameStart, nameEnd - nameStart);
  extension = path.substr(nameEnd);
}

// The companion is read only when its header gives the picture's own size, as no other is used.
int LoadCompanion(IFiles& files, const std::string& path, const CPicture& picture, CPicture& companion) {
  int width = 0;
  int height = 0;
  int result = CPicture::ReadBmpSize(files, path, width, height);
  if (result != PICTURE_LOADED) return result;
  if (width != picture.GetWidth() || height != picture.GetHeight()) return PICTURE_UNSUPPORTED;
  return companion.LoadBmp(files, path);
}

bool IsNameOnWhite(const std::string& name) {
  return name.size() > 2 && name[name.size() - 2] == '_' && (name.back() == 'W' || name.back() == 'w');
}
}  // namespace

int CPicture::LoadBmp(IFiles& files, const std::string& path) {
  Release();
  CDataFile file(files);
  if (!file.OpenFile(path, false)) return PICTURE_OPEN_FAILED;
  try {
    return ReadBmp(file, *this);
  } catch (const CFileException&) {
    return PICTURE_TRUNCATED;
  } catch (const std::bad_alloc&) {
    Release();
    return PICTURE_OUT_OF_MEMORY;
  }
}

int CPicture::ReadBmpSize(IFiles& files, const std::string& path, int& width, int& height) {
  CDataFile file(files);
  if (!file.OpenFile(path, false)) return PICTURE_OPEN_FAILED;
  BmpLayout layout;
  try {
    int result = ReadBmpLayout(file, layout);
    width = layout.width;
    height = layout.height;
    return result;
  } catch (const CFileException&) {
    return PICTURE_TRUNCATED;
  }
}

int CPicture::LoadBmpPair(IFiles& files, const std::string& path) {
  int result = LoadBmp(files, path);
  if (result != PICTURE_LOADED) return result;
  std::string folder, name, extension;
  SplitPicturePath(path, folder, name, extension);
  bool thisOnWhite = IsNameOnWhite(name);
  CPicture companion;
  int companionResult = PICTURE_OPEN_FAILED;
  if (thisOnWhite) {
    companionResult = LoadCompanion(files, folder + name.substr(0, name.size() - 2) + extension, *this, companion);
  } else {
    companionResult = LoadCompanion(files, folder + name + "_W" + extension, *this, companion);
    // File names here are case-sensitive; a Windows file system would have found either spelling.
    if (companionResult == PICTURE_OPEN_FAILED) {
      companionResult = LoadCompanion(files, folder + name + "_w" + extension, *this, companion);
    }
  }
  // The companion is optional: without a matching one the picture stands alone.
  if (companionResult != PICTURE_LOADED || companion.GetWidth() != m_Width || companion.GetHeight() != m_Height)
    return PICTURE_LOADED;
  if (thisOnWhite)
    CombinePair(*this, companion);
  else
    CombinePair(companion, *this);
  return PICTURE_LOADED;
}
