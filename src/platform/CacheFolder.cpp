#include "platform/CacheFolder.h"

#include <cstdlib>
#include <filesystem>

std::string DefaultCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/vintrel";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/vintrel";
  return {};
}

std::string UserCacheFolder() {
  std::string folder = DefaultCacheFolder();
  if (!folder.empty()) return folder;
  std::error_code code;
  std::string pattern = (std::filesystem::temp_directory_path(code) / "vintrel-cache-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}
