/*
 * Holds a picture as one block of 32-bit pixels and provides the operations on it: cropping,
 * filling, copying, blending, halving, testing rows and columns for transparency, and recovering
 * transparency from two renderings. Fill and Blit cut their rectangles with ClipSpan before they
 * use GetRow's unchecked pointers. Halve and CombinePair build the result in a separate vector and
 * swap it in last, because the old pixels may still be read meanwhile.
 */
#include "clock/CPicture.h"

#include <algorithm>

#include "clock/PixelBlend.h"

// Unlike Blit, this does no clipping: rows are read straight from source, transparency byte
// included.
CPicture::CPicture(const CPicture& source, int x, int y, int width, int height) {
  Create(width, height);
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from = source.GetRow(y + row) + x;
    std::copy(from, from + width, GetRow(row));
  }
}

void CPicture::Create(int width, int height) {
  m_Width = width;
  m_Height = height;
  // Every pixel becomes 0, which is opaque black and not PIXEL_CLEAR. The size is stored before
  // this allocation, so if it throws, Release must bring size and pixels back together, as LoadTga
  // does.
  m_Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void CPicture::Release() {
  m_Width = 0;
  m_Height = 0;
  m_Pixels.clear();
  m_Pixels.shrink_to_fit();
}

namespace {
constexpr std::uint32_t TransparencyOf(std::uint32_t pixel) { return pixel >> 24; }
constexpr std::uint32_t ChannelOf(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// Cuts a span [start, start + length) to [0, limit); a negative start moves the other side's start too.
void ClipSpan(int& start, int& otherStart, int& length, int limit) {
  // With start -3 and length 10, length becomes 7, start 0, and the other side begins 3 later, so
  // both sides still pair the same pixels.
  if (start < 0) {
    length += start;
    otherStart -= start;
    start = 0;
  }
  // A start at or past limit leaves a length of zero or less, which the callers test before
  // touching a row.
  length = std::min(length, limit - start);
}
}  // namespace

void CPicture::Fill(std::uint32_t colour, int x, int y, int width, int height) {
  if (width == 0) width = m_Width;
  if (height == 0) height = m_Height;
  int unusedX = 0;
  int unusedY = 0;
  ClipSpan(x, unusedX, width, m_Width);
  ClipSpan(y, unusedY, height, m_Height);
  if (width <= 0 || height <= 0) return;
  // The argument is a colour reference (red lowest); pixels keep blue lowest.
  std::uint32_t pixel = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
  for (int row = y; row < y + height; ++row) std::fill(GetRow(row) + x, GetRow(row) + x + width, pixel);
}

void CPicture::Blit(const CPicture& source, int destinationX, int destinationY, int width, int height, int sourceX,
                    int sourceY, BlitMode mode) {
  // Negative coordinates never come from callers; they are cut rather than trusted.
  ClipSpan(destinationX, sourceX, width, m_Width);
  ClipSpan(sourceX, destinationX, width, source.m_Width);
  ClipSpan(destinationY, sourceY, height, m_Height);
  ClipSpan(sourceY, destinationY, height, source.m_Height);
  width = std::min(width, m_Width - destinationX);
  height = std::min(height, m_Height - destinationY);
  if (width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from = source.GetRow(sourceY + row) + sourceX;
    std::uint32_t* to = GetRow(destinationY + row) + destinationX;
    if (mode == BlitMode::COPY) {
      std::copy(from, from + width, to);
      continue;
    }
    for (int column = 0; column < width; ++column) {
      std::uint32_t pixel = from[column];
      if (TransparencyOf(pixel) >= static_cast<std::uint32_t>(SEE_THROUGH_TRANSPARENCY)) continue;
      to[column] = BlendPixel(pixel, to[column]);
    }
  }
}

void CPicture::Halve() {
  // An odd size loses its last column or row: 5 pixels become 2, which also keeps 2 * y + 1 inside
  // the picture.
  int width = m_Width / 2;
  int height = m_Height / 2;
  std::vector<std::uint32_t> halved(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* upper = GetRow(2 * y);
    const std::uint32_t* lower = GetRow(2 * y + 1);
    std::uint32_t* to = halved.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Four channels can sum to 1020, so they are added outside the packed pixel; 10, 11, 11
        // and 11 give 43 / 4 = 10, rounded down.
        std::uint32_t sum = ChannelOf(upper[2 * x], shift) + ChannelOf(upper[2 * x + 1], shift) +
                            ChannelOf(lower[2 * x], shift) + ChannelOf(lower[2 * x + 1], shift);
        pixel |= (sum / 4) << shift;
      }
      to[x] = pixel;
    }
  }
  m_Width = width;
  m_Height = height;
  m_Pixels.swap(halved);
}

bool CPicture::IsRowClear(int y, int tolerance) const {
  // Rows outside the picture count as clear. A tolerance of 15 accepts transparency from 255 - 15
  // = 240 up.
  if (y < 0 || y >= m_Height) return true;
  const std::uint32_t* row = GetRow(y);
  for (int x = 0; x < m_Width; ++x)
    if (static_cast<int>(TransparencyOf(row[x])) < 255 - tolerance) return false;
  return true;
}

bool CPicture::IsColumnClear(int x, int tolerance) const {
  if (x < 0 || x >= m_Width) return true;
  for (int y = 0; y < m_Height; ++y)
    if (static_cast<int>(TransparencyOf(GetPixel(x, y))) < 255 - tolerance) return false;
  return true;
}

void CPicture::CombinePair(const CPicture& onWhite, const CPicture& onBlack) {
  if (onWhite.m_Width != onBlack.m_Width || onWhite.m_Height != onBlack.m_Height) return;
  // Built aside first: this picture may be one of the pair.
  std::vector<std::uint32_t> combined(onWhite.m_Pixels.size());
  for (std::size_t i = 0; i < combined.size(); ++i) {
    std::uint32_t white = onWhite.m_Pixels[i];
    std::uint32_t black = onBlack.m_Pixels[i];
    int sumWhite = 0;
    int sumBlack = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      sumWhite += static_cast<int>(ChannelOf(white, shift));
      sumBlack += static_cast<int>(ChannelOf(black, shift));
    }
    // The less a pixel differs between the two backgrounds, the more opaque it is: equal sums give
    // 765 / 3 = 255, pure white against pure black gives 0.
    int opacity = std::min((sumBlack - sumWhite + 765) / 3, 255);
    std::uint32_t pixel = static_cast<std::uint32_t>(255 - opacity) << 24;
    for (int shift = 0; opacity > 0 && shift < 24; shift += 8) {
      // For opacity 128 with 100 on black and 227 on white this gives (128 + 100 + 227 - 255) *
      // 127 / 128 = 198. Opacity 0 skips the loop, which avoids the division and leaves
      // PIXEL_CLEAR.
      int channel = (opacity + static_cast<int>(ChannelOf(black, shift)) + static_cast<int>(ChannelOf(white, shift)) -
                     255) * 127 / opacity;
      pixel |= (static_cast<std::uint32_t>(channel) & 0xFFu) << shift;
    }
    combined[i] = pixel;
  }
  m_Width = onWhite.m_Width;
  m_Height = onWhite.m_Height;
  m_Pixels.swap(combined);
}
