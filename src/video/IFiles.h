// The file system as the core uses it: files opened for reading, and files written beside their
// target that take its place only when whole (Commit), so an abort, a failure or a kill never leaves
// a cut-off file under the target's name nor destroys the file that was there. The platform
// implements it (platform/CLinuxFiles.h); the front ends hand one to the core's services. Failures
// leave errno set, as the callers tell them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IFile {
public:
  virtual ~IFile() = default;
  // Up to n bytes from the current position; the count read (0 at the end or on a failure).
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
  // All n bytes, or false with errno (ENOSPC when the file system took none).
  virtual bool Write(const void* buffer, std::size_t n) = 0;
  virtual bool Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t Length() const = 0;
  // Pushes written data to the storage device.
  virtual bool Flush() = 0;
  // The length of a file being written (new bytes read as zeros).
  virtual bool SetLength(std::uint64_t length) = 0;
  // A file being written: made durable and put in place of its target. True for a file only read.
  virtual bool Commit() = 0;
};

class IFiles {
public:
  virtual ~IFiles() = default;
  // A regular file, opened without blocking on it; null with errno (EINVAL: no regular file).
  virtual std::unique_ptr<IFile> OpenForReading(const std::string& path) = 0;
  // A new file that replaces path at Commit (a symbolic link at path keeps pointing where it did);
  // null with errno, EINVAL when path may not be written (IsRefusedOutput).
  virtual std::unique_ptr<IFile> OpenForWriting(const std::string& path) = 0;
  // True when a file written to path would be refused: path exists and is not a regular file, or it
  // is a card (one open here, a card image, a file another program holds as a card or that backs a
  // disk).
  virtual bool IsRefusedOutput(const std::string& path) = 0;
  // The local calendar date of the file's last change; false when path cannot be looked at.
  virtual bool GetModificationDate(const std::string& path, int& year, int& month, int& day) = 0;
};

// No file system: nothing opens (ENOSYS), nothing is refused, no file has a date.
class CNoFiles : public IFiles {
public:
  std::unique_ptr<IFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<IFile> OpenForWriting(const std::string& path) override;
  bool IsRefusedOutput(const std::string&) override { return false; }
  bool GetModificationDate(const std::string&, int&, int&, int&) override { return false; }
};
