#include "platform/ProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

std::string GetProgramPath() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("vintrel") : path.string();
}

std::string SettingsFilePath(const std::string& extension) { return SettingsFilePathFor(GetProgramPath(), extension); }

std::string SettingsFilePathFor(const std::string& programPath, const std::string& extension) {
  fs::path beside = fs::path(programPath).replace_extension(extension);
  std::error_code error;
  if (fs::exists(beside, error) || ::access(beside.parent_path().c_str(), W_OK) == 0) return beside.string();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  fs::path folder = (config && *config) ? fs::path(config) : fs::path(home ? home : "/tmp") / ".config";
  folder /= "vintrel";
  fs::create_directories(folder, error);
  return (folder / ("vintrel" + extension)).string();
}
