/*
 * Passes a conversion's bytes to one destination file, with m_FileOpen letting writes through only
 * between a successful open and the close.
 */
#include "media/CFrameSinkCallback.h"

bool CFrameSinkCallback::OpenDestination(const std::string& path) {
  m_FileOpen = m_Destination.OpenFile(path, true);
  return m_FileOpen;
}

bool CFrameSinkCallback::BufferCB(const std::uint8_t* buffer, std::size_t length) {
  if (!m_FileOpen) return true;
  try {
    m_Destination.Write(buffer, length);
  } catch (const CFileException&) {
    return false;
  }
  return true;
}

bool CFrameSinkCallback::CloseDestination(bool keep) {
  // Commit is tried only for an open file that is to be kept.
  bool kept = m_FileOpen && keep && m_Destination.Commit();
  m_Destination.Close();
  m_FileOpen = false;
  return kept;
}
