// One copy of the program per user session: an flock held on a lock file named after the instance
// name, in a folder only this user can write. The lock goes with the object or the process.
#pragma once
#include <string>

enum class InstanceLockResult {
  ACQUIRED,     // this copy holds the lock
  RUNNING,      // another copy holds it
  UNAVAILABLE,  // no lock file could be opened safely: not a sign of another copy
};

class CInstanceLock {
public:
  // folder: where the lock file lies (empty: InstanceLockFolder()).
  explicit CInstanceLock(std::string name = "Qiv_Vintrel", std::string folder = {});
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // The folder must be this user's and writable by nobody else; the lock file is never reached
  // through a symlink and must be a regular file of this user's. waitMilliseconds: how long to wait
  // for a holder to let go before the answer is RUNNING.
  InstanceLockResult Acquire(int waitMilliseconds = 0);
  void Release();
  const std::string& GetPath() const { return m_Path; }

private:
  std::string m_Folder;
  std::string m_Name;
  std::string m_Path;
  int m_Handle = -1;
};

// $XDG_RUNTIME_DIR when it is a private folder of this user's, else "vintrel-<uid>" in $TMPDIR (or
// /tmp), created with mode 0700.
std::string InstanceLockFolder();
// The same choice from explicit values: runtime may be null; temp is where the per-user folder goes.
std::string ChooseInstanceLockFolder(const char* runtime, const std::string& temp);
