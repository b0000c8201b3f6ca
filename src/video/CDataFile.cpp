#include "video/CDataFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
std::mutex g_CardFilesLock;
std::vector<std::pair<std::uint64_t, std::uint64_t>> g_CardFiles;
CardImageCheck g_CardFileCheck;

// The tag of the hidden names of this program's temporary files: ".NAME.vintrel-XXXXXX".
constexpr char TEMPORARY_TAG[] = ".vintrel-";
constexpr std::size_t TEMPORARY_LETTERS = 6;
// A temporary file that has held nothing for this long is no writer's that is still starting.
constexpr std::time_t EMPTY_TEMPORARY_SECONDS = 60;

bool IsCardIdentity(const struct stat& status) {
  std::lock_guard<std::mutex> guard(g_CardFilesLock);
  auto identity = std::make_pair(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino));
  return std::find(g_CardFiles.begin(), g_CardFiles.end(), identity) != g_CardFiles.end();
}

bool IsKnownCardFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_CardFilesLock);
  return g_CardFileCheck && g_CardFileCheck(path);
}

// A file that exists (status) and may not be replaced: no regular file, or a card.
bool IsRefusedTarget(const std::string& path, const struct stat& status) {
  return !S_ISREG(status.st_mode) || IsCardIdentity(status) || IsKnownCardFile(path);
}

bool IsTemporaryName(const std::string& name) {
  std::size_t tag = name.rfind(TEMPORARY_TAG);
  return name.size() > 1 && name[0] == '.' && tag != std::string::npos && tag > 1 &&
         name.size() == tag + sizeof TEMPORARY_TAG - 1 + TEMPORARY_LETTERS;
}

// A left temporary file: ours (by name and owner), a regular file no writer holds, and not one just
// being created (empty and new).
void RemoveIfLeft(const std::string& path) {
  int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return;
  struct stat status {};
  bool left = ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
              (status.st_size > 0 || status.st_mtime + EMPTY_TEMPORARY_SECONDS < std::time(nullptr)) &&
              ::flock(handle, LOCK_EX | LOCK_NB) == 0;
  struct stat named {};
  // Still the same file under that name while the lock is held.
  if (left && ::lstat(path.c_str(), &named) == 0 && named.st_ino == status.st_ino && named.st_dev == status.st_dev) {
    ::unlink(path.c_str());
  }
  ::close(handle);
}

// The process's file creation mask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target that no file has yet: ".NAME.vintrel-XXXXXX".
std::string TemporaryNameFor(const std::string& target) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 generator{std::random_device{}()};
  static std::mutex generatorLock;
  std::lock_guard<std::mutex> guard(generatorLock);
  std::string name = FolderOf(target) + "/." + NameOf(target) + TEMPORARY_TAG;
  for (std::size_t i = 0; i < TEMPORARY_LETTERS; ++i) name += LETTERS[generator() % (sizeof(LETTERS) - 1)];
  return name;
}

// The name a written file replaces: a symbolic link keeps pointing where it did.
bool ResolveTarget(const std::string& path, std::string& target, struct stat& status, bool& exists) {
  target = path;
  exists = ::stat(path.c_str(), &status) == 0;
  bool missing = !exists && errno == ENOENT;
  if (!exists && !missing) return false;
  if (missing ? IsKnownCardFile(path) : IsRefusedTarget(path, status)) {
    errno = EINVAL;
    return false;
  }
  if (missing) return true;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return false;
    target = resolved;
  }
  return true;
}

void SyncFolder(const std::string& path) {
  int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}
}  // namespace

void RegisterCardFile(std::uint64_t device, std::uint64_t inode) {
  std::lock_guard<std::mutex> guard(g_CardFilesLock);
  g_CardFiles.emplace_back(device, inode);
}

void UnregisterCardFile(std::uint64_t device, std::uint64_t inode) {
  std::lock_guard<std::mutex> guard(g_CardFilesLock);
  auto found = std::find(g_CardFiles.begin(), g_CardFiles.end(), std::make_pair(device, inode));
  if (found != g_CardFiles.end()) g_CardFiles.erase(found);
}

bool IsOpenCardFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && IsCardIdentity(status);
}

void SetCardFileCheck(CardImageCheck check) {
  std::lock_guard<std::mutex> guard(g_CardFilesLock);
  g_CardFileCheck = std::move(check);
}

bool IsRefusedOutput(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT && IsKnownCardFile(path);
  return IsRefusedTarget(path, status);
}

void RemoveLeftTemporaries(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsTemporaryName(entry->d_name)) left.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& path : left) RemoveIfLeft(path);
}

CDataFile::~CDataFile() { Close(); }

bool CDataFile::OpenFile(const std::string& path, bool forWrite) {
  Close();
  return forWrite ? OpenForWriting(path) : OpenForReading(path);
}

bool CDataFile::OpenForWriting(const std::string& path) {
  std::string target;
  struct stat status {};
  bool exists = false;
  if (!ResolveTarget(path, target, status, exists)) return false;
  mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
  RemoveLeftTemporaries(FolderOf(target));
  // An unnamed file vanishes by itself if the program is killed; file systems without it get a
  // hidden temporary name that Close() removes, or the next writer into the folder if the program
  // was killed (the lock shows it a writer at work).
  m_Handle = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (m_Handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    for (int attempt = 0; attempt < 100 && m_Handle < 0; ++attempt) {
      std::string name = TemporaryNameFor(target);
      m_Handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (m_Handle >= 0) m_Temporary = name;
      else if (errno != EEXIST) break;
    }
  }
  if (m_Handle < 0) return false;
  ::flock(m_Handle, LOCK_EX);
  ::fchmod(m_Handle, mode);
  m_Path = path;
  m_Target = target;
  m_Writing = true;
  return true;
}

bool CDataFile::LinkTemporary() {
  std::string descriptor = "/proc/self/fd/" + std::to_string(m_Handle);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryNameFor(m_Target);
    if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_Temporary = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool CDataFile::Commit() {
  if (!m_Writing) {
    Close();
    return true;
  }
  if (::fsync(m_Handle) != 0) return false;
  if (m_Temporary.empty() && !LinkTemporary()) return false;
  // The target may have changed since the open: it still must be a regular file and not a card.
  if (IsRefusedOutput(m_Target)) {
    errno = EINVAL;
    return false;
  }
  if (::rename(m_Temporary.c_str(), m_Target.c_str()) != 0) return false;
  m_Temporary.clear();
  SyncFolder(m_Target);
  Close();
  return true;
}

// Opened without blocking and kept only when it is a regular file: a named pipe or a device would
// hang the reader or hand it endless bytes.
bool CDataFile::OpenForReading(const std::string& path) {
  int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(handle);
    errno = EINVAL;
    return false;
  }
  m_Handle = handle;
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

bool CDataFile::SetLength(std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EFBIG;
    return false;
  }
  return m_Handle >= 0 && ::ftruncate(m_Handle, static_cast<off_t>(length)) == 0;
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) {
  CDataFile file;
  if (!file.OpenFile(path, true)) return false;
  try {
    file.Write(bytes, size);
  } catch (const CFileException& error) {
    errno = error.GetOsError();
    return false;
  }
  return file.Commit();
}

bool WriteEmptyFile(const std::string& path, std::uint64_t size) {
  CDataFile file;
  return file.OpenFile(path, true) && file.SetLength(size) && file.Commit();
}

bool CDataFile::Flush() { return m_Handle >= 0 && ::fdatasync(m_Handle) == 0; }

void CDataFile::Close() {
  if (m_Handle >= 0) ::close(m_Handle);
  if (m_Writing && !m_Temporary.empty()) ::unlink(m_Temporary.c_str());
  m_Handle = -1;
  m_Temporary.clear();
  m_Target.clear();
  m_Writing = false;
}
