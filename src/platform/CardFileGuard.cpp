/*
 * Decides whether a path is a card image or a disk in use, on four grounds asked in turn: an image
 * named for this run, an image named in the settings, a card lock held through another open, and a
 * loop device behind the file. The first ground that applies ends the search. A file that cannot
 * be opened or examined counts as not held.
 */
#include "platform/CardFileGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/Profile.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CardLock.h"

namespace fs = std::filesystem;

namespace {
// The same file, or for a name that does not exist yet, the same place.
bool SameFile(const std::string& path, const std::string& image) {
  if (image.empty()) return false;
  if (IsSameFile(path, image)) return true;
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so an image not
  // made yet still matches through a linked folder.
  fs::path a = fs::weakly_canonical(path, error);
  if (error) return false;
  fs::path b = fs::weakly_canonical(image, error);
  return !error && a == b;
}

}  // namespace

bool IsCardOrDiskFile(IProfile& settings, const std::vector<std::string>& images, const std::string& path) {
  for (const std::string& image : images) {
    if (SameFile(path, image)) return true;
  }
  for (const std::string& image : ConfiguredCardImages(settings)) {
    if (SameFile(path, image)) return true;
  }
  return IsHeldAsCard(path) || BacksLoopDevice(path);
}

std::string ConfiguredCardImage(IProfile& settings, int drive) {
  if (drive < 1 || drive > MAX_IMAGE_DRIVE) return {};
  return settings.GetString("Cards", "Image" + std::to_string(drive), "");
}

std::vector<std::string> ConfiguredCardImages(IProfile& settings) {
  std::vector<std::string> images;
  for (int drive = 1; drive <= MAX_IMAGE_DRIVE; ++drive) {
    std::string image = ConfiguredCardImage(settings, drive);
    if (!image.empty()) images.push_back(image);
  }
  return images;
}

bool BacksLoopDevice(const std::string& path, const std::string& sysRoot) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(sysRoot) / "block", error)) {
    if (entry.path().filename().string().rfind("loop", 0) != 0) continue;
    std::ifstream file(entry.path() / "loop" / "backing_file");
    std::string backing;
    // A loop device with nothing attached has no backing_file to read and is passed over.
    if (!std::getline(file, backing)) continue;
    struct stat status {};
    // Device and inode numbers are compared, so a hard link or another spelling of the path is
    // found too.
    if (::stat(backing.c_str(), &status) == 0 && status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
      return true;
    }
  }
  return false;
}

bool IsHeldAsCard(const std::string& path) {
  // The type is known only after the open: O_NONBLOCK keeps a pipe without a writer from blocking
  // here, and O_NOCTTY keeps a terminal from becoming the controlling one.
  int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat status {};
  bool held = ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && IsLockedElsewhere(handle);
  ::close(handle);
  return held;
}
