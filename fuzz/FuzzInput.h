// Fuzz inputs for readers that take a path: the bytes go into an anonymous in-memory file whose
// /proc/self/fd path the reader opens like any other file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class CFuzzFile {
public:
  CFuzzFile(const std::uint8_t* data, std::size_t size, const char* extension) {
    m_Handle = ::memfd_create("vintrel-fuzz", 0);
    if (m_Handle >= 0 && size > 0 && ::write(m_Handle, data, size) != static_cast<ssize_t>(size)) {
      ::close(m_Handle);
      m_Handle = -1;
    }
    m_Path = "/proc/self/fd/" + std::to_string(m_Handle);
    (void)extension;
  }
  ~CFuzzFile() {
    if (m_Handle >= 0) ::close(m_Handle);
  }
  bool IsOpen() const { return m_Handle >= 0; }
  const std::string& Path() const { return m_Path; }

private:
  int m_Handle = -1;
  std::string m_Path;
};
