#include "media/CTempAviFile.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {
bool WriteAll(int handle, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}
}  // namespace

CTempAviFile::~CTempAviFile() {
  if (!m_Path.empty()) ::unlink(m_Path.c_str());
}

bool CTempAviFile::Write(std::span<const std::uint8_t> header, std::span<const std::uint8_t> payload,
                         std::span<const std::uint8_t> trailer) {
  if (!m_Path.empty() || header.empty() || trailer.empty()) return false;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return false;
  std::string pattern = (folder / "QivXXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int handle = ::mkstemp(name.data());
  if (handle < 0) return false;
  m_Path = name.data();
  bool written = WriteAll(handle, header) && WriteAll(handle, payload) && WriteAll(handle, trailer);
  return ::close(handle) == 0 && written;
}
