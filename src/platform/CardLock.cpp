#include "platform/CardLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// udevd holds a shared lock on a disk for a moment while it probes it (after a program that wrote to
// it closed it, for instance), longer on a busy machine: a disk is tried again for up to 10 s before
// it counts as held.
constexpr int DISK_LOCK_TRIES = 200;
constexpr useconds_t DISK_LOCK_PAUSE_US = 50000;
}  // namespace

// flock belongs to the open description: closing the descriptor releases it, and an O_EXCL block
// device opened by another program without it is still refused by O_EXCL itself.
bool LockCard(int handle) {
  if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return true;
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISBLK(status.st_mode)) return false;
  for (int attempt = 0; attempt < DISK_LOCK_TRIES; ++attempt) {
    ::usleep(DISK_LOCK_PAUSE_US);
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return true;
  }
  return false;
}

bool IsLockedElsewhere(int handle) {
  if (::flock(handle, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  ::flock(handle, LOCK_UN);
  return false;
}

void COpenCards::Add(std::uint64_t device, std::uint64_t inode) {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Files.emplace_back(device, inode);
}

void COpenCards::Remove(std::uint64_t device, std::uint64_t inode) {
  std::lock_guard<std::mutex> guard(m_Lock);
  auto found = std::find(m_Files.begin(), m_Files.end(), std::make_pair(device, inode));
  if (found != m_Files.end()) m_Files.erase(found);
}

bool COpenCards::Contains(std::uint64_t device, std::uint64_t inode) const {
  std::lock_guard<std::mutex> guard(m_Lock);
  return std::find(m_Files.begin(), m_Files.end(), std::make_pair(device, inode)) != m_Files.end();
}

bool COpenCards::Holds(const std::string& path) const {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 &&
         Contains(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino));
}
