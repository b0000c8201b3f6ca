// One copy of the program at a time: an flock held on a lock file named after the instance name, in
// $XDG_RUNTIME_DIR (or /tmp). The lock goes with the object or the process.
#pragma once
#include <string>

class CInstanceLock {
public:
  // folder: where the lock file lies (empty: $XDG_RUNTIME_DIR, else /tmp).
  explicit CInstanceLock(std::string name = "Qiv_Vintrel", std::string folder = {});
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // False when another copy holds the lock (or the lock file cannot be made).
  bool Acquire();
  void Release();
  const std::string& GetPath() const { return m_Path; }

private:
  std::string m_Path;
  int m_Handle = -1;
};
