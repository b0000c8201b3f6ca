// The one in-memory picture type: width x height 32-bit pixels, row 0 on top, bytes in memory order
// blue, green, red, transparency (0 opaque, 255 fully transparent; 240 or more counts as see-through).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t PIXEL_CLEAR = 0xFF000000u;  // black, fully transparent
constexpr int SEE_THROUGH_TRANSPARENCY = 240;
constexpr int CLOCK_PICTURE_WIDTH = 720;
constexpr int CLOCK_PICTURE_HEIGHT = 576;

enum class BlitMode { COPY, BLEND };

// Results of the picture file readers; the message for code 1..3 is string n + 10059 (app/TextIds.h).
constexpr int PICTURE_LOADED = 0;
constexpr int PICTURE_OPEN_FAILED = 1;
constexpr int PICTURE_UNSUPPORTED = 2;
constexpr int PICTURE_TRUNCATED = 3;
constexpr int PICTURE_OUT_OF_MEMORY = 4;  // the picture the header describes does not fit in memory
constexpr int PICTURE_WRONG_SIZE = 5;     // a clock picture that is not 720 x 576

class IFiles;

class CPicture {
public:
  CPicture() = default;
  // Copies the rectangle x, y, width, height of source, which must lie inside it.
  CPicture(const CPicture& source, int x, int y, int width, int height);
  virtual ~CPicture() = default;
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;
  CPicture(CPicture&&) noexcept = default;
  CPicture& operator=(CPicture&&) noexcept = default;

  // Sets the size; contents are undefined until written (here: zero).
  void Create(int width, int height);
  void Release();
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  bool IsEmpty() const { return m_Pixels.empty(); }
  std::uint32_t GetPixel(int x, int y) const { return m_Pixels[static_cast<std::size_t>(y) * m_Width + x]; }
  void SetPixel(int x, int y, std::uint32_t value) { m_Pixels[static_cast<std::size_t>(y) * m_Width + x] = value; }
  std::uint32_t* GetBits() { return m_Pixels.data(); }
  const std::uint32_t* GetBits() const { return m_Pixels.data(); }
  std::uint32_t* GetRow(int y) { return m_Pixels.data() + static_cast<std::size_t>(y) * m_Width; }
  const std::uint32_t* GetRow(int y) const { return m_Pixels.data() + static_cast<std::size_t>(y) * m_Width; }

  // colour: red bits 0-7, green 8-15, blue 16-23, transparency 24-31. Width/height 0 mean "to the edge".
  void Fill(std::uint32_t colour, int x, int y, int width, int height);
  void Blit(const CPicture& source, int destinationX, int destinationY, int width, int height, int sourceX,
            int sourceY, BlitMode mode);
  void Halve();
  bool IsRowClear(int y, int tolerance) const;
  bool IsColumnClear(int x, int tolerance) const;
  void CombinePair(const CPicture& onWhite, const CPicture& onBlack);

  // The picture files at path, read from files.
  int LoadBmp(IFiles& files, const std::string& path);
  int LoadBmpPair(IFiles& files, const std::string& path);
  int LoadTga(IFiles& files, const std::string& path);
  // The picture size a file's header gives, read without any pixel: the reader's code (PICTURE_LOADED
  // when the header is accepted).
  static int ReadBmpSize(IFiles& files, const std::string& path, int& width, int& height);
  static int ReadTgaSize(IFiles& files, const std::string& path, int& width, int& height);

private:
  int m_Width = 0;
  int m_Height = 0;
  std::vector<std::uint32_t> m_Pixels;
};

// Reads one clock wizard picture (BMP pair or TGA by extension) and enforces 720 x 576, from the header
// before any pixel is read. PICTURE_LOADED, a reader's failure, or PICTURE_WRONG_SIZE (target empty).
int ReadClockPicture(IFiles& files, const std::string& path, CPicture& target);
