// The program's file class: whole clip, picture and clock files are read and written through it.
// Short reads and failed writes throw CFileException; callers catch it and report the file as unreadable.
// A file opened for writing is built in a temporary file beside its target and only replaces the
// target at Commit(), so an abort, a failure or a kill never leaves a cut-off file under the
// target's name nor destroys the file that was there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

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
  CDataFile() = default;
  ~CDataFile();
  CDataFile(const CDataFile&) = delete;
  CDataFile& operator=(const CDataFile&) = delete;

  // forWrite: start a new file that replaces path at Commit(). Refused (false, errno EINVAL) when
  // path exists and is not a regular file, or is an open card; false with errno for other failures.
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
  bool IsOpen() const { return m_Handle >= 0; }
  const std::string& GetFilePath() const { return m_Path; }
  void SetFilePath(const std::string& path) { m_Path = path; }

private:
  bool OpenForWriting(const std::string& path);
  bool OpenForReading(const std::string& path);
  bool LinkTemporary();

  int m_Handle = -1;
  std::string m_Path;
  std::string m_Target;     // the name a written file takes at Commit()
  std::string m_Temporary;  // its temporary name beside the target, once it has one
  bool m_Writing = false;
};

// Writes a whole file through a CDataFile (temporary file, then Commit). False with errno on failure.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size);
// A file of size bytes that reads as zeros (sparse where the file system allows), replacing path.
bool WriteEmptyFile(const std::string& path, std::uint64_t size);

// The files that are open cards (device and inode numbers of an image file): no file the program
// writes may replace one. Registered by whoever opens a card, for as long as it is open.
void RegisterCardFile(std::uint64_t device, std::uint64_t inode);
void UnregisterCardFile(std::uint64_t device, std::uint64_t inode);
// True when path names an open card file.
bool IsOpenCardFile(const std::string& path);
// The platform's word on files that are cards or disks without being open here (card images named
// for the run or in the settings, a file another program holds as a card, one that backs a disk):
// true when path must not be replaced. Installed once by the front end; none: no such files.
using CardImageCheck = std::function<bool(const std::string& path)>;
void SetCardFileCheck(CardImageCheck check);
// True when a file written to path would be refused: it exists and is not a regular file, or it is
// a card (open here, or known to the check above).
bool IsRefusedOutput(const std::string& path);

// Temporary files of this program's writers that a killed writer left behind in folder (on file
// systems without unnamed temporary files) are removed; a writer still at work keeps its own. Every
// write into a folder does this first.
void RemoveLeftTemporaries(const std::string& folder);
