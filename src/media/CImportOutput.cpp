/*
 * Collects output in a hidden temporary file and puts it under the target's name in one rename.
 * Open creates the file, Write appends and starts disk write-back in steps, and Commit syncs,
 * closes and renames. A non-empty m_Temporary means there is still a file to remove, which Discard
 * does on reopening or destruction.
 */
#include "media/CImportOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {
constexpr std::uint64_t WRITE_BACK_STEP = 4 * 1024 * 1024;
}

CImportOutput::~CImportOutput() { Discard(); }

bool CImportOutput::Open(const std::string& target) {
  Discard();
  struct stat status {};
  // A target that does not exist passes, since stat fails for it.
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    errno = EINVAL;
    return false;
  }
  std::filesystem::path path(target);
  // The same folder keeps the rename within one file system: clip.dv becomes .clip.dv.XXXXXX, with
  // the X part filled in by mkostemp.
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
  // write may take only part of the bytes, so the loop goes on with the rest.
  while (length > 0) {
    ssize_t put = ::write(m_Handle, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<std::size_t>(put);
    m_Written += static_cast<std::uint64_t>(put);
  }
  // Start writing back what is complete while the conversion goes on, so the sync of Commit waits
  // only for the last part instead of the whole clip.
  if (m_Written - m_Started >= WRITE_BACK_STEP) {
    ::sync_file_range(m_Handle, static_cast<off_t>(m_Started), static_cast<off_t>(m_Written - m_Started),
                      SYNC_FILE_RANGE_WRITE);
    m_Started = m_Written;
  }
  return true;
}

bool CImportOutput::Commit() {
  if (m_Handle < 0) return false;
  bool kept = ::fdatasync(m_Handle) == 0;
  // close stands first so that it runs even when the sync failed.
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
