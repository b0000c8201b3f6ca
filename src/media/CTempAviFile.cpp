/*
 * Creates a temporary file without a lasting name and holds its handle until destruction; Create
 * picks the temp folder and the helper picks the way to make the file.
 */
#include "media/CTempAviFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// An unnamed file in folder; where the file system has no O_TMPFILE, a named one unlinked at once.
int CreateUnnamedFile(const std::filesystem::path& folder) {
  int handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these errors lead to the named fallback; others, such as a missing permission, are
  // returned as they are.
  if (handle >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return handle;
  std::string pattern = (folder / "QivXXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (handle >= 0) ::unlink(name.data());
  return handle;
}

}  // namespace

CTempAviFile::~CTempAviFile() {
  if (m_Handle >= 0) ::close(m_Handle);
}

bool CTempAviFile::Create() {
  // A second Create would lose the handle already held.
  if (m_Handle >= 0) return false;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return false;
  m_Handle = CreateUnnamedFile(folder);
  return m_Handle >= 0;
}
