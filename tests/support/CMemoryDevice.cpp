/*
 * Implements the devices that card tests run on: one over an image file, one over blocks in
 * memory, a wrapper that fails chosen transfers, and a drive lookup that hands devices out. Seek
 * only records an offset; reads and writes start there and do not advance it, so a caller must
 * seek again before the next stretch. Memory devices made by Share use one store but keep their
 * own positions. Failures come back as a false result with an errno value, and a short count is
 * reported through moved.
 */
#include "support/CMemoryDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Owns the descriptor and closes it on destruction. Transfers pass their offset explicitly, so the
// seek to the end in GetSectorCount cannot disturb them.
class CImageDevice : public IBlockDevice {
public:
  CImageDevice(int handle, bool removable) : m_Handle(handle), m_Removable(removable) {}
  ~CImageDevice() override { ::close(m_Handle); }
  bool IsRemovable() const override { return m_Removable; }
  std::uint64_t GetSectorCount() const override {
    off_t end = ::lseek(m_Handle, 0, SEEK_END);
    // A trailing partial sector is not counted: 1300 bytes give 2 sectors. A failed seek gives 0.
    return end < 0 ? 0 : static_cast<std::uint64_t>(end) / 512;
  }
  bool Seek(std::uint64_t offset) override { m_Position = offset; return true; }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    ssize_t got = ::pread(m_Handle, buffer, size, static_cast<off_t>(m_Position));
    error = got < 0 ? errno : 0;
    moved = got < 0 ? 0 : static_cast<std::size_t>(got);
    // Reading at or past the end succeeds with moved at 0, so callers must check the count as well
    // as the result.
    return got >= 0;
  }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    ssize_t put = ::pwrite(m_Handle, buffer, size, static_cast<off_t>(m_Position));
    error = put < 0 ? errno : 0;
    moved = put < 0 ? 0 : static_cast<std::size_t>(put);
    // A short write also returns true here, with moved below size.
    return put >= 0;
  }
  bool Flush() override { return ::fdatasync(m_Handle) == 0; }

private:
  int m_Handle;
  bool m_Removable;
  std::uint64_t m_Position = 0;
};
}  // namespace

std::unique_ptr<IBlockDevice> OpenImageDevice(const std::string& path, bool removable) {
  // Without O_CREAT a missing file is a failure, reported as a null device.
  int handle = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (handle < 0) return nullptr;
  return std::make_unique<CImageDevice>(handle, removable);
}

bool CreateSparseImage(const std::string& path, std::uint64_t bytes) {
  // Truncating first drops old contents, so after ftruncate the whole image is a hole that reads
  // as zeros.
  int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  bool done = ::ftruncate(handle, static_cast<off_t>(bytes)) == 0;
  ::close(handle);
  return done;
}

CMemoryDevice::CMemoryDevice(std::uint64_t bytes, bool removable, Background background)
    : m_Store(std::make_shared<Store>()), m_Removable(removable) {
  m_Store->size = bytes;
  m_Store->background = std::move(background);
}

std::unique_ptr<CMemoryDevice> CMemoryDevice::Share() const {
  // The constructor taking a store is private, out of reach of make_unique, hence the plain new.
  // The new device starts at position 0.
  return std::unique_ptr<CMemoryDevice>(new CMemoryDevice(m_Store, m_Removable));
}

std::uint64_t CMemoryDevice::GetSectorCount() const { return m_Store->size / 512; }

// Returns the stored block, creating it on first use. A new block is filled completely from the
// background, because the write that follows may cover only part of it and Read then takes the
// whole block from the store.
std::vector<std::uint8_t>& CMemoryDevice::Block(std::uint64_t number) {
  auto found = m_Store->blocks.find(number);
  if (found != m_Store->blocks.end()) return found->second;
  std::vector<std::uint8_t>& block = m_Store->blocks[number];
  block.resize(STORE_BLOCK);
  if (m_Store->background) m_Store->background(number * STORE_BLOCK, block.data(), STORE_BLOCK);
  return block;
}

bool CMemoryDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  error = 0;
  // The position is tested first because the unsigned subtraction would wrap past the end. With a
  // size of 1000000, 4096 bytes asked for at 999000 are cut to 1000, and the read still succeeds.
  moved = m_Position >= m_Store->size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, m_Store->size - m_Position));
  for (std::size_t done = 0; done < moved;) {
    std::uint64_t at = m_Position + done;
    std::size_t inBlock = static_cast<std::size_t>(at % STORE_BLOCK);
    // Each part stops at a block boundary: 1000 bytes at 65000 are copied as 536 from block 0 and
    // 464 from block 1.
    std::size_t part = std::min(moved - done, static_cast<std::size_t>(STORE_BLOCK) - inBlock);
    // Looks up without Block, so reading never adds to the store and FirstWrittenAt is unaffected.
    auto found = m_Store->blocks.find(at / STORE_BLOCK);
    if (found != m_Store->blocks.end()) std::memcpy(bytes + done, found->second.data() + inBlock, part);
    else if (m_Store->background) m_Store->background(at, bytes + done, part);
    else std::memset(bytes + done, 0, part);
    done += part;
  }
  return true;
}

bool CMemoryDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  moved = m_Position >= m_Store->size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, m_Store->size - m_Position));
  for (std::size_t done = 0; done < moved;) {
    std::uint64_t at = m_Position + done;
    std::size_t inBlock = static_cast<std::size_t>(at % STORE_BLOCK);
    std::size_t part = std::min(moved - done, static_cast<std::size_t>(STORE_BLOCK) - inBlock);
    std::memcpy(Block(at / STORE_BLOCK).data() + inBlock, bytes + done, part);
    done += part;
  }
  error = moved == size ? 0 : ENOSPC;
  return moved == size;
}

std::uint64_t CMemoryDevice::FirstWrittenAt(std::uint64_t offset) const {
  auto found = m_Store->blocks.lower_bound(offset / STORE_BLOCK);
  if (found == m_Store->blocks.end()) return m_Store->size;
  // The block found may be the one containing offset, which then is the answer itself. With only
  // block 1 stored, 70000 gives 70000, while 10 gives 65536.
  return std::max(offset, found->first * STORE_BLOCK);
}

std::uint64_t CMemoryDevice::NextDataOffset(std::uint64_t offset) {
  // A background is data everywhere.
  return m_Store->background ? offset : std::min(FirstWrittenAt(offset), m_Store->size);
}

bool CFaultyDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  // The test sees only the offset where the transfer starts, not its length. An unset function
  // fails nothing, and a failed transfer does not reach the inner device.
  if (m_FailRead && m_FailRead(m_Position)) {
    moved = 0;
    error = EIO;
    return false;
  }
  return m_Inner->Read(buffer, size, moved, error);
}

bool CFaultyDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  if (m_FailWrite && m_FailWrite(m_Position)) {
    moved = 0;
    error = EROFS;
    return false;
  }
  return m_Inner->Write(buffer, size, moved, error);
}

int CImageDrives::OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) {
  // Checked before m_Open is called, so a denied drive opens nothing and leaves device as it was.
  if (physicalDrive == m_DeniedDrive) return OPEN_ACCESS_DENIED;
  // An unset m_Open and one that returns null both end as no card.
  device = m_Open ? m_Open(physicalDrive) : nullptr;
  return device ? OPEN_OK : OPEN_NO_CARD;
}
