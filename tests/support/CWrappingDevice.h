// A counterfeit card whose addresses wrap: it claims the inner device's full size, but a transfer at
// an offset at or above realBytes lands at offset modulo realBytes, so writes past its real end
// silently overwrite what it holds (and reads there return that).
#pragma once
#include <memory>

#include "card/CBlockDeviceFilter.h"

class CWrappingDevice : public CBlockDeviceFilter {
public:
  CWrappingDevice(std::unique_ptr<IBlockDevice> inner, std::uint64_t realBytes)
      : CBlockDeviceFilter(std::move(inner)), m_RealBytes(realBytes) {}
  // Each transfer seeks the inner device itself, to the wrapped offset.
  bool Seek(std::uint64_t offset) override {
    m_Position = offset;
    return true;
  }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  // The inner device's holes lie at other offsets than the ones asked for.
  std::uint64_t NextDataOffset(std::uint64_t offset) override { return offset; }

private:
  // Moves size bytes in pieces that do not cross a multiple of the real size.
  bool Transfer(bool write, std::uint8_t* bytes, std::size_t size, std::size_t& moved, int& error);
  std::uint64_t m_RealBytes;
  std::uint64_t m_Position = 0;
};
