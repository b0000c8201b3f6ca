#include "platform/CInstanceLock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::CInstanceLock(std::string name, std::string folder) {
  if (folder.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    folder = runtime && *runtime ? runtime : "/tmp";
  }
  m_Path = folder + "/" + name;
}

CInstanceLock::~CInstanceLock() { Release(); }

bool CInstanceLock::Acquire() {
  if (m_Handle >= 0) return true;
  int handle = ::open(m_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    ::close(handle);
    return false;
  }
  m_Handle = handle;
  return true;
}

void CInstanceLock::Release() {
  if (m_Handle < 0) return;
  ::close(m_Handle);  // closing drops the flock
  m_Handle = -1;
}
