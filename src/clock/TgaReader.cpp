// CPicture::LoadTga: true-colour TGA files, uncompressed (type 2) or run-length encoded (type 10).
#include <algorithm>
#include <new>
#include <vector>

#include "app/ByteOrder.h"
#include "clock/CPicture.h"
#include "clock/PixelConversion.h"
#include "video/CDataFile.h"

namespace {
constexpr std::size_t TGA_HEADER_SIZE = 18;
constexpr int TGA_UNCOMPRESSED = 2;
constexpr int TGA_RUN_LENGTH = 10;
constexpr std::uint8_t TGA_RIGHT_TO_LEFT = 0x10;
constexpr std::uint8_t TGA_TOP_ROW_FIRST = 0x20;
constexpr int MOST_PIXELS_PER_PACKET = 128;

struct TgaLayout {
  int type = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  bool topRowFirst = false;
  std::uint64_t dataStart = 0;
};

int ParseTgaHeader(const std::uint8_t* header, TgaLayout& layout) {
  int type = header[2];
  int depth = header[16];
  int width = ReadLittle16(header + 12);
  int height = ReadLittle16(header + 14);
  if ((type != TGA_UNCOMPRESSED && type != TGA_RUN_LENGTH) || (depth != 15 && depth != 16 && depth != 24 && depth != 32) ||
      width == 0 || height == 0 || (header[17] & TGA_RIGHT_TO_LEFT) != 0)
    return PICTURE_UNSUPPORTED;
  layout.type = type;
  layout.width = width;
  layout.height = height;
  layout.bytesPerPixel = (depth + 7) / 8;
  layout.topRowFirst = (header[17] & TGA_TOP_ROW_FIRST) != 0;
  std::uint64_t colourMapEntryBytes = (header[7] + 7u) / 8u;
  layout.dataStart = TGA_HEADER_SIZE + header[0] + ReadLittle16(header + 5) * colourMapEntryBytes;
  return PICTURE_LOADED;
}

int ReadUncompressed(CDataFile& file, const TgaLayout& layout, CPicture& picture) {
  std::uint64_t rowBytes = static_cast<std::uint64_t>(layout.width) * layout.bytesPerPixel;
  // Checked before allocating, so a forged size cannot ask for more memory than the file could fill.
  std::uint64_t length = file.GetLength();
  if (layout.dataStart > length || (length - layout.dataStart) / rowBytes < static_cast<std::uint64_t>(layout.height))
    return PICTURE_TRUNCATED;
  picture.Create(layout.width, layout.height);
  file.Seek(layout.dataStart);
  std::vector<std::uint8_t> row(rowBytes);
  for (int stored = 0; stored < layout.height; ++stored) {
    file.ReadExact(row.data(), row.size());
    int y = layout.topRowFirst ? stored : layout.height - 1 - stored;
    ConvertRow(row.data(), layout.bytesPerPixel, layout.width, picture.GetRow(y));
  }
  return PICTURE_LOADED;
}

// Walks the picture in stored order: along each row, then to the next row in the stored direction.
class CRunLengthCursor {
public:
  CRunLengthCursor(CPicture& picture, bool topRowFirst)
      : m_Picture(picture), m_Width(static_cast<std::size_t>(picture.GetWidth())),
        m_End(m_Width * static_cast<std::size_t>(picture.GetHeight())), m_TopRowFirst(topRowFirst),
        m_Position(topRowFirst ? 0 : m_End - m_Width) {}

  bool IsComplete() const { return m_Complete; }

  void Store(std::uint32_t pixel) {
    m_Picture.GetBits()[m_Position++] = pixel;
    if (m_Position % m_Width != 0) return;
    if (m_TopRowFirst)
      m_Complete = m_Position == m_End;
    else if (m_Position == m_Width)
      m_Complete = true;
    else
      m_Position -= 2 * m_Width;
  }

private:
  CPicture& m_Picture;
  std::size_t m_Width;
  std::size_t m_End;
  bool m_TopRowFirst;
  std::size_t m_Position;
  bool m_Complete = false;
};

void DecodeRunLength(const std::vector<std::uint8_t>& block, int bytesPerPixel, CRunLengthCursor& cursor) {
  std::size_t next = 0;
  auto pixelFits = [&] { return block.size() - next >= static_cast<std::size_t>(bytesPerPixel); };
  while (!cursor.IsComplete() && next < block.size()) {
    std::uint8_t packet = block[next++];
    int count = (packet & 0x7F) + 1;
    if ((packet & 0x80) != 0) {
      if (!pixelFits()) return;
      std::uint32_t pixel = ConvertPixel(block.data() + next, bytesPerPixel);
      next += bytesPerPixel;
      for (int i = 0; i < count && !cursor.IsComplete(); ++i) cursor.Store(pixel);
    } else {
      for (int i = 0; i < count && !cursor.IsComplete() && pixelFits(); ++i) {
        cursor.Store(ConvertPixel(block.data() + next, bytesPerPixel));
        next += bytesPerPixel;
      }
    }
  }
}

int ReadRunLength(CDataFile& file, const TgaLayout& layout, CPicture& picture) {
  std::uint64_t length = file.GetLength();
  if (length < layout.dataStart) return PICTURE_TRUNCATED;
  std::uint64_t pixelCount = static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
  // The longest sound stream gives every pixel its own one-pixel packet; a limit of four bytes per pixel
  // would cut the end off streams that did not compress.
  std::uint64_t longestStream = pixelCount * (1 + layout.bytesPerPixel);
  std::uint64_t blockSize = std::min(length - layout.dataStart, longestStream);
  // Even packets of 128 repeated pixels need this many bytes; a shorter stream cannot describe the
  // picture, and refusing it keeps a tiny file from asking for gigabytes.
  std::uint64_t shortestStream = (pixelCount + MOST_PIXELS_PER_PACKET - 1) / MOST_PIXELS_PER_PACKET * (1 + layout.bytesPerPixel);
  if (blockSize < shortestStream) return PICTURE_TRUNCATED;
  std::vector<std::uint8_t> block(blockSize);
  file.Seek(layout.dataStart);
  file.ReadExact(block.data(), block.size());
  picture.Create(layout.width, layout.height);
  // Pixels that a stream ending early never reaches stay clear.
  picture.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  CRunLengthCursor cursor(picture, layout.topRowFirst);
  DecodeRunLength(block, layout.bytesPerPixel, cursor);
  return PICTURE_LOADED;
}

int ReadTgaLayout(CDataFile& file, TgaLayout& layout) {
  std::uint8_t header[TGA_HEADER_SIZE];
  file.ReadExact(header, sizeof header);
  return ParseTgaHeader(header, layout);
}

int ReadTga(CDataFile& file, CPicture& picture) {
  TgaLayout layout;
  int result = ReadTgaLayout(file, layout);
  if (result != PICTURE_LOADED) return result;
  if (layout.type == TGA_UNCOMPRESSED) return ReadUncompressed(file, layout, picture);
  return ReadRunLength(file, layout, picture);
}
}  // namespace

int CPicture::LoadTga(IFiles& files, const std::string& path) {
  Release();
  CDataFile file(files);
  if (!file.OpenFile(path, false)) return PICTURE_OPEN_FAILED;
  try {
    return ReadTga(file, *this);
  } catch (const CFileException&) {
    return PICTURE_TRUNCATED;
  } catch (const std::bad_alloc&) {
    // A header may describe a picture of up to 16 GB that a few compressed megabytes can fill.
    Release();
    return PICTURE_OUT_OF_MEMORY;
  }
}

int CPicture::ReadTgaSize(IFiles& files, const std::string& path, int& width, int& height) {
  CDataFile file(files);
  if (!file.OpenFile(path, false)) return PICTURE_OPEN_FAILED;
  TgaLayout layout;
  try {
    int result = ReadTgaLayout(file, layout);
    width = layout.width;
    height = layout.height;
    return result;
  } catch (const CFileException&) {
    return PICTURE_TRUNCATED;
  }
}
