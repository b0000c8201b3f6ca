// A counterfeit card whose addresses wrap: it claims the inner device's full size, but a transfer at
// an offset at or above realBytes lands at offset modulo realBytes, so writes past its real end
// silently overwrite what it holds (and reads there return that).
#pragma once
#include <memory>

#include "card/IBlockDevice.h"

class CWrappingDevice : public IBlockDevice {
public:
  CWrappingDevice(std::unique_ptr<IBlockDevice> inner, std::uint64_t realBytes)
      : m_Inner(std::move(inner)), m_RealBytes(realBytes) {}
  bool IsRemovable() const override { return m_Inner->IsRemovable(); }
  std::uint64_t GetSectorCount() const override { return m_Inner->GetSectorCount(); }
  bool Seek(std::uint64_t offset) override {
    m_Position = offset;
    return true;
  }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Flush() override { return m_Inner->Flush(); }
  bool DropCache() override { return m_Inner->DropCache(); }

private:
  // Moves size bytes in pieces that do not cross a multiple of the real size.
  bool Transfer(bool write, std::uint8_t* bytes, std::size_t size, std::size_t& moved, int& error);
  std::unique_ptr<IBlockDevice> m_Inner;
  std::uint64_t m_RealBytes;
  std::uint64_t m_Position = 0;
};
