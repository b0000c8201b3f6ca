#include "platform/CLinuxFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/CardFileGuard.h"

namespace {
// The tag of the hidden names of this program's temporary files: ".NAME.vintrel-XXXXXX".
constexpr char TEMPORARY_TAG[] = ".vintrel-";
constexpr std::size_t TEMPORARY_LETTERS = 6;
// A temporary file that has held nothing for this long is no writer's that is still starting.
constexpr std::time_t EMPTY_TEMPORARY_SECONDS = 60;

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

void SyncFolder(const std::string& path) {
  int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

class CLinuxFile : public IFile {
public:
  // A file open for reading (target empty), or one being written under a temporary name (empty for
  // an unnamed one) that replaces target at Commit.
  CLinuxFile(CLinuxFiles& files, int handle, std::string target = {}, std::string temporary = {})
      : m_Files(files), m_Handle(handle), m_Target(std::move(target)), m_Temporary(std::move(temporary)),
        m_Writing(!m_Target.empty()) {}
  ~CLinuxFile() override {
    ::close(m_Handle);
    if (m_Writing && !m_Temporary.empty()) ::unlink(m_Temporary.c_str());
  }
  CLinuxFile(const CLinuxFile&) = delete;
  CLinuxFile& operator=(const CLinuxFile&) = delete;

  std::size_t Read(void* buffer, std::size_t n) override {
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
  bool Write(const void* buffer, std::size_t n) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(m_Handle, bytes + done, n - done);
      if (put < 0 && errno == EINTR) continue;
      if (put == 0) errno = ENOSPC;
      if (put <= 0) return false;
      done += static_cast<std::size_t>(put);
    }
    return true;
  }
  bool Seek(std::uint64_t offset) override {
    return ::lseek(m_Handle, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }
  std::uint64_t Length() const override {
    struct stat status {};
    if (::fstat(m_Handle, &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
  }
  bool Flush() override { return ::fdatasync(m_Handle) == 0; }
  bool SetLength(std::uint64_t length) override { return ::ftruncate(m_Handle, static_cast<off_t>(length)) == 0; }
  bool Commit() override {
    if (!m_Writing) return true;
    if (::fsync(m_Handle) != 0) return false;
    if (m_Temporary.empty() && !LinkTemporary()) return false;
    // The target may have changed since the open: it still must be a regular file and not a card.
    if (m_Files.IsRefusedOutput(m_Target)) {
      errno = EINVAL;
      return false;
    }
    if (::rename(m_Temporary.c_str(), m_Target.c_str()) != 0) return false;
    m_Temporary.clear();
    SyncFolder(m_Target);
    return true;
  }

private:
  bool LinkTemporary() {
    std::string descriptor = "/proc/self/fd/" + std::to_string(m_Handle);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = m_Files.TemporaryNameFor(m_Target);
      if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        m_Temporary = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  CLinuxFiles& m_Files;
  int m_Handle;
  std::string m_Target;     // the name a written file takes at Commit()
  std::string m_Temporary;  // its temporary name beside the target, once it has one
  bool m_Writing;
};

// The name a written file replaces: a symbolic link keeps pointing where it did.
bool ResolveTarget(CLinuxFiles& files, const std::string& path, std::string& target, struct stat& status,
                   bool& exists) {
  target = path;
  exists = ::stat(path.c_str(), &status) == 0;
  bool missing = !exists && errno == ENOENT;
  if (!exists && !missing) return false;
  if (files.IsRefusedOutput(path)) {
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
}  // namespace

void CLinuxFiles::GuardCardImages(IProfile& settings, std::vector<std::string> images) {
  m_Settings = &settings;
  m_Images = std::move(images);
}

bool CLinuxFiles::IsGuardedFile(const std::string& path) {
  return m_Settings && IsCardOrDiskFile(*m_Settings, m_Images, path);
}

std::string CLinuxFiles::TemporaryNameFor(const std::string& target) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::lock_guard<std::mutex> guard(m_NamesLock);
  std::string name = FolderOf(target) + "/." + NameOf(target) + TEMPORARY_TAG;
  for (std::size_t i = 0; i < TEMPORARY_LETTERS; ++i) name += LETTERS[m_Names() % (sizeof(LETTERS) - 1)];
  return name;
}

bool CLinuxFiles::IsRefusedOutput(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT && IsGuardedFile(path);
  return !S_ISREG(status.st_mode) ||
         m_Cards.Contains(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)) ||
         IsGuardedFile(path);
}

std::unique_ptr<IFile> CLinuxFiles::OpenForWriting(const std::string& path) {
  std::string target;
  struct stat status {};
  bool exists = false;
  if (!ResolveTarget(*this, path, target, status, exists)) return nullptr;
  mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
  RemoveLeftTemporaries(FolderOf(target));
  // An unnamed file vanishes by itself if the program is killed; file systems without it get a
  // hidden temporary name that the file removes when it is closed uncommitted, or the next writer
  // into the folder if the program was killed (the lock shows it a writer at work).
  std::string temporary;
  int handle = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
      std::string name = TemporaryNameFor(target);
      handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (handle >= 0) temporary = name;
      else if (errno != EEXIST) break;
    }
  }
  if (handle < 0) return nullptr;
  ::flock(handle, LOCK_EX);
  ::fchmod(handle, mode);
  return std::make_unique<CLinuxFile>(*this, handle, target, temporary);
}

// Opened without blocking and kept only when it is a regular file: a named pipe or a device would
// hang the reader or hand it endless bytes.
std::unique_ptr<IFile> CLinuxFiles::OpenForReading(const std::string& path) {
  int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return nullptr;
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(handle);
    errno = EINVAL;
    return nullptr;
  }
  return std::make_unique<CLinuxFile>(*this, handle);
}

bool CLinuxFiles::GetModificationDate(const std::string& path, int& year, int& month, int& day) {
  struct stat status {};
  std::tm local {};
  if (::stat(path.c_str(), &status) != 0 || !localtime_r(&status.st_mtime, &local)) return false;
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  return true;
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
