/*
 * Puts an image file in the place of a card when neither the settings nor the drives offer one.
 * PrepareDemoCard looks for a card, creates the file, names it in the settings and then formats it
 * through the drive it now stands for. A file that already exists is named again but not
 * formatted.
 */
#include "ui/DemoCard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Profile.h"
#include "card/CDisk.h"
#include "card/IBlockDevice.h"

namespace {
std::string ImageKey(int drive) { return "Image" + std::to_string(drive); }

// A sparse file: the card's clusters take no disk space until written.
bool CreateSparseFile(const std::string& path, std::uint64_t bytes) {
  // O_EXCL makes this fail when the file exists, so an image already there is never resized, or
  // removed by the unlink below.
  int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  bool done = ::ftruncate(handle, static_cast<off_t>(bytes)) == 0;
  // close comes first in the condition so that the handle is released even when ftruncate failed.
  done = ::close(handle) == 0 && done;
  if (!done) ::unlink(path.c_str());
  return done;
}

bool FormatImage(IDriveAccess& drives) {
  CDisk disk(&drives);
  if (disk.Open(DEMO_CARD_DRIVE - 1) != OPEN_OK) return false;
  disk.Format();
  bool done = disk.WriteFAT() && disk.WriteBlankFrame() && disk.Flush();
  disk.Close();
  return done;
}
}  // namespace

std::string DemoCardPath() {
  std::filesystem::path folder;
  // A relative XDG_DATA_HOME is passed over and HOME is tried instead.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    folder = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folder = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (folder / "vintrel" / "demo-card.img").string();
}

bool HasAnyCard(IDriveAccess& drives) {
  for (int drive = 1; drive <= 15; ++drive) {
    // A named image counts as a card without being opened, so an entry whose file is gone still
    // prevents the demo card.
    if (!GetProfileString("Cards", ImageKey(drive), "").empty()) return true;
  }
  for (int drive = 1; drive <= 15; ++drive) {
    std::unique_ptr<IBlockDevice> device;
    if (drives.OpenDrive(drive, device) == OPEN_OK) return true;
  }
  return false;
}

bool PrepareDemoCard(IDriveAccess& drives, const std::string& path) {
  if (path.empty() || HasAnyCard(drives)) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  bool created = false;
  if (!std::filesystem::exists(path, error)) {
    if (!CreateSparseFile(path, DEMO_CARD_BYTES)) return false;
    created = true;
  }
  // Must come before FormatImage, which opens the card by drive number and is never given the
  // path.
  if (!WriteProfileString("Cards", ImageKey(DEMO_CARD_DRIVE), path)) return false;
  // Formatted once, when it is made; later starts keep the clips the user put on it.
  if (created && !FormatImage(drives)) {
    // Both traces are undone: if the file stayed, the next call would find it and skip the
    // formatting.
    WriteProfileString("Cards", ImageKey(DEMO_CARD_DRIVE), "");
    std::filesystem::remove(path, error);
    return false;
  }
  return true;
}
