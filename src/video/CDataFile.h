// The program's file class: whole clip, picture and clock files are read and written through it, on
// the file system it is given (video/IFiles.h). Short reads and failed writes throw CFileException;
// callers catch it and report the file as unreadable. A file opened for writing is built in a
// temporary file beside its target and only replaces the target at Commit(), so an abort, a failure
// or a kill never leaves a cut-off file under the target's name nor destroys the file that was there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "video/IFiles.h"

class CFileException : public std::runtime_error {
public:
  CFileException(int osError, const std::string& what) : std::runtime_error(what), m_OsError(osError) {}
  int GetOsError() const { return m_OsError; }

private:
  int m_OsError;
};

constexpr int READ_FAULT_ERROR = 30;  // the error code a short ReadExact reports

class CDataFile {
public:
  // files: where the file lives (not owned; it outlives the file).
  explicit CDataFile(IFiles& files) : m_Files(&files) {}
  ~CDataFile();
  CDataFile(const CDataFile&) = delete;
  CDataFile& operator=(const CDataFile&) = delete;

  // forWrite: start a new file that replaces path at Commit(). Refused (false, errno EINVAL) when
  // path may not be written (IFiles::IsRefusedOutput); false with errno for other failures.
  // Otherwise open the file for reading only, which refuses (errno EINVAL) anything that is not a
  // regular file, without blocking on it.
  bool OpenFile(const std::string& path, bool forWrite);
  // Reads exactly n bytes or throws CFileException(READ_FAULT_ERROR); n = 0 does nothing.
  void ReadExact(void* buffer, std::size_t n);
  // Writes all n bytes or throws CFileException with errno.
  void Write(const void* buffer, std::size_t n);
  // Reads up to n bytes; returns the count read (0 at the end).
  std::size_t Read(void* buffer, std::size_t n);
  // Throws CFileException on failure.
  void Seek(std::uint64_t offset);
  std::uint64_t GetLength() const;
  // Pushes written data to the storage device; false on failure.
  bool Flush();
  // Sets the length of a file being written (new bytes read as zeros). False with errno on failure.
  bool SetLength(std::uint64_t length);
  // A file being written: flushes it and puts it in place of its target, then closes it. False (errno
  // set) when that fails; the target is then as it was.
  bool Commit();
  // Closes the file; a written file that was not committed is thrown away.
  void Close();
  bool IsOpen() const { return m_File != nullptr; }
  const std::string& GetFilePath() const { return m_Path; }
  void SetFilePath(const std::string& path) { m_Path = path; }

private:
  IFiles* m_Files;
  std::unique_ptr<IFile> m_File;
  std::string m_Path;
};

// Writes a whole file through a CDataFile (temporary file, then Commit). False with errno on failure.
bool WriteWholeFile(IFiles& files, const std::string& path, const void* bytes, std::size_t size);
// A file of size bytes that reads as zeros (sparse where the file system allows), replacing path.
bool WriteEmptyFile(IFiles& files, const std::string& path, std::uint64_t size);
