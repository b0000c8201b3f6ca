/*
 * Wraps one open file of an IFiles file system. Short exact reads and failed writes or seeks
 * become exceptions, while opening, resizing and committing return a bool. Writers call OpenFile,
 * then Write or SetLength, then Commit.
 */
#include "video/CDataFile.h"

#include <cerrno>
#include <cstdint>

CDataFile::~CDataFile() { Close(); }

bool CDataFile::OpenFile(const std::string& path, bool forWrite) {
  Close();
  m_File = forWrite ? m_Files->OpenForWriting(path) : m_Files->OpenForReading(path);
  if (!m_File) return false;
  // Set on success alone: a failed open keeps the earlier path, though the earlier file is already
  // closed.
  m_Path = path;
  return true;
}

void CDataFile::ReadExact(void* buffer, std::size_t n) {
  if (n == 0) return;
  if (Read(buffer, n) != n) throw CFileException(READ_FAULT_ERROR, "short read: " + m_Path);
}

std::size_t CDataFile::Read(void* buffer, std::size_t n) { return m_File ? m_File->Read(buffer, n) : 0; }

void CDataFile::Write(const void* buffer, std::size_t n) {
  if (!m_File) throw CFileException(EBADF, "write failed: " + m_Path);
  if (!m_File->Write(buffer, n)) throw CFileException(errno, "write failed: " + m_Path);
}

void CDataFile::Seek(std::uint64_t offset) {
  if (!m_File) throw CFileException(EBADF, "seek failed: " + m_Path);
  if (!m_File->Seek(offset)) throw CFileException(errno, "seek failed: " + m_Path);
}

std::uint64_t CDataFile::GetLength() const { return m_File ? m_File->Length() : 0; }

bool CDataFile::Flush() { return m_File && m_File->Flush(); }

bool CDataFile::SetLength(std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EFBIG;
    return false;
  }
  return m_File && m_File->SetLength(length);
}

bool CDataFile::Commit() {
  // After a failed commit the file stays open until Close or the destructor discards it. With
  // nothing open, Commit succeeds.
  if (m_File && !m_File->Commit()) return false;
  Close();
  return true;
}

void CDataFile::Close() { m_File.reset(); }

bool WriteWholeFile(IFiles& files, const std::string& path, const void* bytes, std::size_t size) {
  CDataFile file(files);
  if (!file.OpenFile(path, true)) return false;
  try {
    file.Write(bytes, size);
  } catch (const CFileException& error) {
    // The number kept in the exception goes back into errno, where callers look for the cause.
    errno = error.GetOsError();
    return false;
  }
  return file.Commit();
}

bool WriteEmptyFile(IFiles& files, const std::string& path, std::uint64_t size) {
  CDataFile file(files);
  // The chain stops at the first failure, so a file whose length could not be set is not
  // committed.
  return file.OpenFile(path, true) && file.SetLength(size) && file.Commit();
}
