// The program's file class: whole clip, picture and clock files are read and written through it.
// Short reads and failed writes throw CFileException; callers catch it where the documents say.
#pragma once
#include <cstddef>
#include <cstdint>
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

  // forWrite: create or empty the file for writing; otherwise open it for reading only.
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
  void Close();
  bool IsOpen() const { return m_Handle >= 0; }
  const std::string& GetFilePath() const { return m_Path; }
  void SetFilePath(const std::string& path) { m_Path = path; }

private:
  int m_Handle = -1;
  std::string m_Path;
};
