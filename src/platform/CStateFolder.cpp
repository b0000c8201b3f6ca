#include "platform/CStateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/CacheFolder.h"
#include "video/CDataFile.h"

namespace {
// A name is one plain entry of the folder: no path, no hidden (temporary) file.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

bool SyncFolder(const std::string& folder) {
  int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  bool synced = ::fsync(handle) == 0;
  ::close(handle);
  return synced;
}

// A hidden temporary file that a killed writer left behind (where the file system has no unnamed
// temporary files). No write takes minutes, so an old one is no other program's write in progress.
void RemoveIfStale(const std::string& path) {
  constexpr std::time_t STALE_SECONDS = 600;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_mtime + STALE_SECONDS < std::time(nullptr)) {
    ::unlink(path.c_str());
  }
}

// Every missing folder of path, private to the user.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
}  // namespace

std::string DefaultStateFolder() { return XdgUserFolder("XDG_STATE_HOME", ".local/state"); }

CStateFolder::CStateFolder(IFiles& files, std::string folder)
    : m_Files(files), m_Folder(folder.empty() ? DefaultStateFolder() : std::move(folder)) {}

bool CStateFolder::MakeFolder() const { return !m_Folder.empty() && m_Folder[0] == '/' && MakeFolders(m_Folder); }

bool CStateFolder::Save(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainName(name) || !MakeFolder()) return false;
  // The program's file writer: a temporary file beside the record, synced and renamed over it, and
  // the folder synced after the rename.
  return WriteWholeFile(m_Files, PathOf(name), bytes.data(), bytes.size());
}

bool CStateFolder::Load(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!IsPlainName(name) || m_Folder.empty()) return false;
  int handle = ::open(PathOf(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat status {};
  bool regular = ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
  // One byte more than asked for shows the reader a record that is too long.
  bytes.resize(regular ? maxBytes + 1 : 0);
  std::size_t done = 0;
  while (regular && done < bytes.size()) {
    ssize_t got = ::read(handle, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) regular = false;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(handle);
  bytes.resize(regular ? done : 0);
  return regular;
}

bool CStateFolder::Remove(const std::string& name) {
  if (!IsPlainName(name) || m_Folder.empty()) return false;
  if (::unlink(PathOf(name).c_str()) != 0) return errno == ENOENT;
  return SyncFolder(m_Folder);
}

std::vector<std::string> CStateFolder::List() {
  std::vector<std::string> names;
  DIR* folder = m_Folder.empty() ? nullptr : ::opendir(m_Folder.c_str());
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (IsPlainName(name)) names.push_back(name);
    else if (name[0] == '.' && name.find(".journal.") != std::string::npos) RemoveIfStale(PathOf(name));
  }
  ::closedir(folder);
  return names;
}
