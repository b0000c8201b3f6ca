#include "clock/CPicture.h"

#include <algorithm>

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
  m_Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void CPicture::Release() {
  m_Width = 0;
  m_Height = 0;
  m_Pixels.clear();
  m_Pixels.shrink_to_fit();
}
