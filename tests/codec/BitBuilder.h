// Builds bit strings most significant bit first, to write expected records and hand-made damage by hand.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CBitBuilder {
public:
  // Appends bits written as text, e.g. "1110 0000 1" (spaces ignored).
  CBitBuilder& Bits(const std::string& text) {
    for (char bit : text) {
      if (bit == '0' || bit == '1') Put(bit == '1' ? 1u : 0u, 1);
    }
    return *this;
  }
  CBitBuilder& Put(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      if (m_Length % 8 == 0) m_Bytes.push_back(0);
      if ((value >> i) & 1) m_Bytes.back() = static_cast<std::uint8_t>(m_Bytes.back() | (0x80 >> (m_Length % 8)));
      ++m_Length;
    }
    return *this;
  }
  int Length() const { return m_Length; }
  // The bytes, the last one padded with 0 bits.
  const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
  std::vector<std::uint8_t> m_Bytes;
  int m_Length = 0;
};

// The ten blocks of a uniform opaque black macroblock: luma DC -224, chroma 0, transparency -255.
inline CBitBuilder& AppendBlackMacroblock(CBitBuilder& bits) {
  for (int i = 0; i < 4; ++i) bits.Bits("11100000 1 0110");
  for (int i = 0; i < 2; ++i) bits.Bits("00000000 0 0110");
  for (int i = 0; i < 4; ++i) bits.Bits("11111111 1 0110");
  return bits;
}
