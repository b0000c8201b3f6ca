// The base of a device that wraps another: it owns the inner device and passes every call on to it,
// so that a wrapper overrides only the calls it changes.
#pragma once
#include <memory>
#include <utility>

#include "card/IBlockDevice.h"

class CBlockDeviceFilter : public IBlockDevice {
public:
  explicit CBlockDeviceFilter(std::unique_ptr<IBlockDevice> inner) : m_Inner(std::move(inner)) {}

  bool IsRemovable() const override { return m_Inner->IsRemovable(); }
  std::uint64_t GetSectorCount() const override { return m_Inner->GetSectorCount(); }
  bool Seek(std::uint64_t offset) override { return m_Inner->Seek(offset); }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    return m_Inner->Read(buffer, size, moved, error);
  }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    return m_Inner->Write(buffer, size, moved, error);
  }
  bool Flush() override { return m_Inner->Flush(); }
  int FlushError() const override { return m_Inner->FlushError(); }
  bool DropCache() override { return m_Inner->DropCache(); }
  std::uint64_t NextDataOffset(std::uint64_t offset) override { return m_Inner->NextDataOffset(offset); }
  void ForgetCached() override { m_Inner->ForgetCached(); }
  bool IsImageFile() const override { return m_Inner->IsImageFile(); }

protected:
  const std::unique_ptr<IBlockDevice> m_Inner;
};
