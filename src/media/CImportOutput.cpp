#include "media/CImportOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

CImportOutput::~CImportOutput() { Discard(); }

bool CImportOutput::Open(const std::string& target) {
  Discard();
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    errno = EINVAL;
    return false;
  }
  std::filesystem::path path(target);
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  m_Handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (m_Handle < 0) return false;
  m_Temporary = name.data();
  m_Target = target;
  ::fchmod(m_Handle, 0644);
  return true;
}

bool CImportOutput::Write(const std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t put = ::write(m_Handle, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

bool CImportOutput::Commit() {
  if (m_Handle < 0) return false;
  bool kept = ::fdatasync(m_Handle) == 0;
  kept = ::close(m_Handle) == 0 && kept;
  m_Handle = -1;
  if (!kept || ::rename(m_Temporary.c_str(), m_Target.c_str()) != 0) {
    ::unlink(m_Temporary.c_str());
    m_Temporary.clear();
    return false;
  }
  m_Temporary.clear();
  return true;
}

void CImportOutput::Discard() {
  if (m_Handle >= 0) ::close(m_Handle);
  m_Handle = -1;
  if (!m_Temporary.empty()) ::unlink(m_Temporary.c_str());
  m_Temporary.clear();
}
