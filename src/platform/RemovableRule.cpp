/*
 * Answers questions about disks from the attribute files and links under sysRoot, without opening
 * a device.
 */
#include "platform/RemovableRule.h"

#include <filesystem>
#include <fstream>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {
// A missing file gives an empty line, equal to neither "1" nor "0": without its attribute a disk
// is not removable, yet counts as having a medium.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}
}  // namespace

bool IsRemovableDisk(const std::string& sysRoot, const std::string& name) {
  fs::path disk = fs::path(sysRoot) / "block" / name;
  if (FirstLine(disk / "removable") == "1") return true;
  return name.rfind("mmcblk", 0) == 0 && FirstLine(disk / "device" / "type") == "SD";
}

bool HasMedium(const std::string& sysRoot, const std::string& name) {
  // A tree without the size attribute says nothing against a medium.
  return FirstLine(fs::path(sysRoot) / "block" / name / "size") != "0";
}

std::string WholeDiskName(const std::string& sysRoot, dev_t device) {
  std::error_code error;
  fs::path node = fs::path(sysRoot) / "dev" / "block" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  fs::path folder = fs::canonical(node, error);
  if (error) return {};
  // Only a partition's folder has this entry, and its parent is the disk: 8:17 leads to a folder
  // ending in sdb/sdb1 and gives sdb.
  if (fs::exists(folder / "partition", error)) folder = folder.parent_path();
  return folder.filename().string();
}
