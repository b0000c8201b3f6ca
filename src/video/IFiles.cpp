/*
 * Refuses every open with a null pointer and errno set to ENOSYS.
 */
#include "video/IFiles.h"

#include <cerrno>

std::unique_ptr<IFile> CNoFiles::OpenForReading(const std::string&) {
  errno = ENOSYS;
  return nullptr;
}

std::unique_ptr<IFile> CNoFiles::OpenForWriting(const std::string&) {
  errno = ENOSYS;
  return nullptr;
}
