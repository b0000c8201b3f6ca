// The settings file reader and one write on any file content.
#include <fstream>
#include <unistd.h>

#include "platform/CIniFile.h"

// Overwrites one temporary file with each input, then reads three settings and writes one through
// CIniFile.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    char pattern[] = "/tmp/vintrel-fuzz-ini-XXXXXX";
    int handle = ::mkstemp(pattern);
    if (handle >= 0) ::close(handle);
    return std::string(pattern);
  }();
  // The unnamed stream is destroyed at the end of this statement, which flushes the bytes before
  // CIniFile is given the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  CIniFile settings(path);
  settings.GetInt("Layout", "Left", -1);
  settings.GetString("General", "File", "");
  settings.GetInt("Clock", "Precision", 0);
  settings.WriteInt("Layout", "Width", 640);
  return 0;
}
