// A file system in memory for the readers that take a path: the fuzz input's bytes under a name or
// two, read as the readers read any file; nothing can be written.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "video/IFiles.h"

// Put copies bytes into a map keyed by the exact path string, and OpenForReading returns a reader
// that refers to the stored vector instead of copying it. The object must therefore outlive its
// readers. Putting other paths leaves open readers alone, as map nodes stay in place, but putting
// the same path again changes what they see. Refused calls set errno as system calls do.
class CFuzzFiles : public IFiles {
public:
  void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    m_Files[path].assign(data, data + size);
  }

  std::unique_ptr<IFile> OpenForReading(const std::string& path) override {
    auto found = m_Files.find(path);
    if (found == m_Files.end()) {
      errno = ENOENT;
      return nullptr;
    }
    return std::make_unique<CBytes>(found->second);
  }
  std::unique_ptr<IFile> OpenForWriting(const std::string&) override {
    errno = EROFS;
    return nullptr;
  }
  bool IsRefusedOutput(const std::string&) override { return true; }
  bool GetModificationDate(const std::string&, int&, int&, int&) override { return false; }

private:
  class CBytes : public IFile {
  public:
    explicit CBytes(const std::vector<std::uint8_t>& bytes) : m_Bytes(bytes) {}
    std::size_t Read(void* buffer, std::size_t n) override {
      // Testing the position first keeps the unsigned subtraction from wrapping after a seek past
      // the end. With 10 bytes and position 8, a request for 4 gives 2, and the next gives 0.
      std::size_t count = m_Position < m_Bytes.size() ? std::min(n, m_Bytes.size() - m_Position) : 0;
      if (count > 0) std::memcpy(buffer, m_Bytes.data() + m_Position, count);
      m_Position += count;
      return count;
    }
    bool Write(const void*, std::size_t) override {
      errno = EBADF;
      return false;
    }
    bool Seek(std::uint64_t offset) override {
      // Any offset is accepted, even one past the end.
      m_Position = static_cast<std::size_t>(offset);
      return true;
    }
    std::uint64_t Length() const override { return m_Bytes.size(); }
    bool Flush() override { return true; }
    bool SetLength(std::uint64_t) override {
      errno = EBADF;
      return false;
    }
    bool Commit() override { return true; }

  private:
    const std::vector<std::uint8_t>& m_Bytes;
    std::size_t m_Position = 0;
  };

  std::map<std::string, std::vector<std::uint8_t>> m_Files;
};
