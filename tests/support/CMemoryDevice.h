// Block devices for card tests: a sparse image file, and a wrapper that fails chosen transfers.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "card/IBlockDevice.h"

// An image file as a removable card (sparse; a 1 GiB image has 1308 clusters).
std::unique_ptr<IBlockDevice> OpenImageDevice(const std::string& path, bool removable = true);
// Creates a sparse image of the given size in bytes.
bool CreateSparseImage(const std::string& path, std::uint64_t bytes);
constexpr std::uint64_t ONE_GIB = 1ull << 30;

// Wraps a device; failWrite/failRead decide per transfer (by offset) whether it fails.
class CFaultyDevice : public IBlockDevice {
public:
  explicit CFaultyDevice(std::unique_ptr<IBlockDevice> inner) : m_Inner(std::move(inner)) {}
  std::function<bool(std::uint64_t offset)> m_FailWrite;
  std::function<bool(std::uint64_t offset)> m_FailRead;

  bool IsRemovable() const override { return m_Inner->IsRemovable(); }
  std::uint64_t GetSectorCount() const override { return m_Inner->GetSectorCount(); }
  bool Seek(std::uint64_t offset) override { m_Position = offset; return m_Inner->Seek(offset); }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Flush() override { return m_Inner->Flush(); }
  std::uint64_t NextDataOffset(std::uint64_t offset) override { return m_Inner->NextDataOffset(offset); }
  void ForgetCached() override { m_Inner->ForgetCached(); }

private:
  std::unique_ptr<IBlockDevice> m_Inner;
  std::uint64_t m_Position = 0;
};

// Drive access over image files for tests: drive number -> image path.
class CImageDrives : public IDriveAccess {
public:
  std::function<std::unique_ptr<IBlockDevice>(int drive)> m_Open;  // null device: no card
  int m_DeniedDrive = -1;
  bool m_Retries = false;  // RetriesAfterDenial
  int OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) override;
  bool RetriesAfterDenial() const override { return m_Retries; }
};
