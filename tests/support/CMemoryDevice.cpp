/*
 * Gives card tests block devices that work on an ordinary image file. CImageDevice turns Seek,
 * Read and Write into positioned file access, CFaultyDevice asks a test's callback before passing
 * a transfer on, and CImageDrives maps a drive number to a device or an error code.
 */
#include "support/CMemoryDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
class CImageDevice : public IBlockDevice {
public:
  // Takes over the handle; the destructor closes it.
  CImageDevice(int handle, bool removable) : m_Handle(handle), m_Removable(removable) {}
  ~CImageDevice() override { ::close(m_Handle); }
  bool IsRemovable() const override { return m_Removable; }
  std::uint64_t GetSectorCount() const override {
    // Moving the file offset here is harmless, because pread and pwrite use m_Position instead. A
    // partial last sector is not counted: 1000 bytes give 1.
    off_t end = ::lseek(m_Handle, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end) / 512;
  }
  bool Seek(std::uint64_t offset) override { m_Position = offset; return true; }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    ssize_t got = ::pread(m_Handle, buffer, size, static_cast<off_t>(m_Position));
    error = got < 0 ? errno : 0;
    // A read at the end of the image succeeds with moved at 0, so callers must check moved as well
    // as the result.
    moved = got < 0 ? 0 : static_cast<std::size_t>(got);
    return got >= 0;
  }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    ssize_t put = ::pwrite(m_Handle, buffer, size, static_cast<off_t>(m_Position));
    error = put < 0 ? errno : 0;
    moved = put < 0 ? 0 : static_cast<std::size_t>(put);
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
  int handle = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (handle < 0) return nullptr;
  return std::make_unique<CImageDevice>(handle, removable);
}

bool CreateSparseImage(const std::string& path, std::uint64_t bytes) {
  int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  // Growing the emptied file this way writes no data; the new range reads as zeros and takes up
  // almost no disk space.
  bool done = ::ftruncate(handle, static_cast<off_t>(bytes)) == 0;
  ::close(handle);
  return done;
}

bool CFaultyDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  // An unset callback means no failures. It is given only the offset where the transfer starts,
  // and a failed transfer never reaches the inner device.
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
  // Denial is decided before m_Open is called, and device is left as it was.
  if (physicalDrive == m_DeniedDrive) return OPEN_ACCESS_DENIED;
  device = m_Open ? m_Open(physicalDrive) : nullptr;
  // A missing m_Open and one that returns null both report that there is no card.
  return device ? OPEN_OK : OPEN_NO_CARD;
}
