// Block devices for card tests: a card held in memory, a sparse image file, and a wrapper that fails
// chosen transfers.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "card/CBlockDeviceFilter.h"

// An image file as a removable card (sparse; a 1 GiB image has 1308 clusters).
std::unique_ptr<IBlockDevice> OpenImageDevice(const std::string& path, bool removable = true);
// Creates a sparse image of the given size in bytes.
bool CreateSparseImage(const std::string& path, std::uint64_t bytes);
constexpr std::uint64_t ONE_GIB = 1ull << 30;

// A card in memory, for the sweeps that run an operation hundreds of times: flushes cost nothing and
// only what was written takes memory. What was never written reads as zeros, or as the background
// given. Share() gives another device over the same bytes, as a second opener of one image would.
class CMemoryDevice : public IBlockDevice {
public:
  using Background = std::function<void(std::uint64_t offset, std::uint8_t* bytes, std::size_t size)>;
  explicit CMemoryDevice(std::uint64_t bytes, bool removable = true, Background background = nullptr);
  std::unique_ptr<CMemoryDevice> Share() const;
  // The start of the first stored block at or after offset (the size when none): everything from
  // offset up to there still reads as the background.
  std::uint64_t FirstWrittenAt(std::uint64_t offset) const;

  bool IsRemovable() const override { return m_Removable; }
  std::uint64_t GetSectorCount() const override;
  bool Seek(std::uint64_t offset) override { m_Position = offset; return true; }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  // Writes past the end fail with ENOSPC after the bytes that fit.
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Flush() override { return true; }
  std::uint64_t NextDataOffset(std::uint64_t offset) override;

private:
  struct Store {
    std::uint64_t size = 0;
    Background background;
    std::map<std::uint64_t, std::vector<std::uint8_t>> blocks;  // by block number, STORE_BLOCK each
  };
  static constexpr std::uint64_t STORE_BLOCK = 64 * 1024;
  CMemoryDevice(std::shared_ptr<Store> store, bool removable) : m_Store(std::move(store)), m_Removable(removable) {}
  std::vector<std::uint8_t>& Block(std::uint64_t number);

  std::shared_ptr<Store> m_Store;
  bool m_Removable;
  std::uint64_t m_Position = 0;
};

// Wraps a device; failWrite/failRead decide per transfer (by offset) whether it fails. It stands for a
// card even over an image file, so that copies onto it flush as onto a card.
class CFaultyDevice : public CBlockDeviceFilter {
public:
  explicit CFaultyDevice(std::unique_ptr<IBlockDevice> inner) : CBlockDeviceFilter(std::move(inner)) {}
  std::function<bool(std::uint64_t offset)> m_FailWrite;
  std::function<bool(std::uint64_t offset)> m_FailRead;

  bool Seek(std::uint64_t offset) override { m_Position = offset; return m_Inner->Seek(offset); }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool IsImageFile() const override { return false; }

private:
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
