#include "platform/ProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

std::string GetProgramPath() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("vintrel") : path.string();
}

std::string SettingsFilePath(const std::string& extension) { return SettingsFilePathFor(GetProgramPath(), extension); }

namespace {
// Folders that belong to installed packages: a program there never writes beside itself, even when
// run by root, so /usr/bin gets no settings or log file that no package owns.
bool IsPackageFolder(const fs::path& folder) {
  const std::string path = folder.lexically_normal().string();
  for (const std::string root : {"/usr", "/opt"}) {
    if (path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/'))
      return true;
  }
  return false;
}
}  // namespace

std::string SettingsFilePathFor(const std::string& programPath, const std::string& extension) {
  fs::path beside = fs::path(programPath).replace_extension(extension);
  std::error_code error;
  fs::path programFolder = beside.parent_path();
  bool writable = ::access(programFolder.c_str(), W_OK) == 0 && !IsPackageFolder(programFolder);
  if (fs::exists(beside, error) || writable) return beside.string();
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  fs::path folder = (config && *config == '/') ? fs::path(config) : fs::path(home ? home : "/tmp") / ".config";
  folder /= "vintrel";
  fs::create_directories(folder, error);
  return (folder / ("vintrel" + extension)).string();
}
