// A folder on a file system of its own with little room, so tests can run a write into a full disk.
// Mounting needs root; Mounted() says whether the folder is really that small.
#pragma once
#include <cstdint>
#include <string>

#include "support/TempDir.h"

class CSmallFolder {
public:
  explicit CSmallFolder(std::uint64_t bytes);
  ~CSmallFolder();
  CSmallFolder(const CSmallFolder&) = delete;
  CSmallFolder& operator=(const CSmallFolder&) = delete;
  bool Mounted() const { return m_Mounted; }
  std::string File(const std::string& name) const { return m_Dir.File(name); }

private:
  CTempDir m_Dir;
  bool m_Mounted = false;
};
