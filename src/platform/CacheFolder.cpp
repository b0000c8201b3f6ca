/*
 * Builds folder paths from the environment alone; only the temporary fallback is created on disk,
 * and an empty string tells the caller that there is no folder.
 */
#include "platform/CacheFolder.h"

#include <cstdlib>
#include <filesystem>

std::string XdgUserFolder(const char* variable, const char* underHome) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return std::string(base) + "/vintrel";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/" + underHome + "/vintrel";
  return {};
}

std::string DefaultCacheFolder() { return XdgUserFolder("XDG_CACHE_HOME", ".cache"); }

std::string UserCacheFolder() {
  std::string folder = DefaultCacheFolder();
  if (!folder.empty()) return folder;
  std::error_code code;
  std::string pattern = (std::filesystem::temp_directory_path(code) / "vintrel-cache-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the created folder's name afterwards.
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}
