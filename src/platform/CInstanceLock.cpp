#include "platform/CInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int WAIT_STEP_MS = 10;

// A folder this user owns and nobody else may write: no one else can plant or replace its entries.
bool IsPrivate(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder opened without following a symlink, or -1 when it is missing or not private.
int OpenPrivateFolder(const std::string& path) {
  int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat status {};
  if (::fstat(folder, &status) != 0 || !IsPrivate(status)) {
    ::close(folder);
    return -1;
  }
  return folder;
}

// The lock file inside folder; -1 unless it is a regular file of this user's, reached without a symlink.
int OpenLockFile(int folder, const std::string& name) {
  int handle = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (handle < 0) return -1;
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(handle);
    return -1;
  }
  return handle;
}
}  // namespace

std::string ChooseInstanceLockFolder(const char* runtime, const std::string& temp) {
  if (runtime != nullptr && runtime[0] == '/') {
    int folder = OpenPrivateFolder(runtime);
    if (folder >= 0) {
      ::close(folder);
      return runtime;
    }
  }
  std::string own = temp + "/vintrel-" + std::to_string(::geteuid());
  // An existing entry of that name is checked when the lock is taken; mkdir never follows a symlink.
  ::mkdir(own.c_str(), 0700);
  return own;
}

std::string InstanceLockFolder() {
  const char* temp = std::getenv("TMPDIR");
  return ChooseInstanceLockFolder(std::getenv("XDG_RUNTIME_DIR"), temp != nullptr && temp[0] == '/' ? temp : "/tmp");
}

CInstanceLock::CInstanceLock(std::string name, std::string folder)
    : m_Folder(folder.empty() ? InstanceLockFolder() : std::move(folder)), m_Name(std::move(name)) {
  m_Path = m_Folder + "/" + m_Name;
}

CInstanceLock::~CInstanceLock() { Release(); }

InstanceLockResult CInstanceLock::Acquire(int waitMilliseconds) {
  if (m_Handle >= 0) return InstanceLockResult::ACQUIRED;
  int folder = OpenPrivateFolder(m_Folder);
  if (folder < 0) return InstanceLockResult::UNAVAILABLE;
  int handle = OpenLockFile(folder, m_Name);
  ::close(folder);
  if (handle < 0) return InstanceLockResult::UNAVAILABLE;
  int waited = 0;
  while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    if (!held || waited >= waitMilliseconds) {
      ::close(handle);
      return held ? InstanceLockResult::RUNNING : InstanceLockResult::UNAVAILABLE;
    }
    ::usleep(WAIT_STEP_MS * 1000);
    waited += WAIT_STEP_MS;
  }
  m_Handle = handle;
  return InstanceLockResult::ACQUIRED;
}

void CInstanceLock::Release() {
  if (m_Handle < 0) return;
  ::close(m_Handle);  // closing drops the flock
  m_Handle = -1;
}
