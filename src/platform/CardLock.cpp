#include "platform/CardLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
