#include "video/CDataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CDataFile::~CDataFile() { Close(); }

bool CDataFile::OpenFile(const std::string& path, bool forWrite) {
  Close();
  int flags = forWrite ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  m_Handle = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (m_Handle < 0) return false;
  m_Path = path;
  return true;
}

void CDataFile::ReadExact(void* buffer, std::size_t n) {
  if (n == 0) return;
  if (Read(buffer, n) != n) throw CFileException(READ_FAULT_ERROR, "short read: " + m_Path);
}

std::size_t CDataFile::Read(void* buffer, std::size_t n) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(m_Handle, bytes + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void CDataFile::Write(const void* buffer, std::size_t n) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(m_Handle, bytes + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw CFileException(put < 0 ? errno : ENOSPC, "write failed: " + m_Path);
    done += static_cast<std::size_t>(put);
  }
}

void CDataFile::Seek(std::uint64_t offset) {
  if (::lseek(m_Handle, static_cast<off_t>(offset), SEEK_SET) < 0) throw CFileException(errno, "seek failed: " + m_Path);
}

std::uint64_t CDataFile::GetLength() const {
  struct stat status {};
  if (m_Handle < 0 || ::fstat(m_Handle, &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

bool CDataFile::Flush() { return m_Handle >= 0 && ::fdatasync(m_Handle) == 0; }

void CDataFile::Close() {
  if (m_Handle >= 0) ::close(m_Handle);
  m_Handle = -1;
}
