// Receives the muxed DV frames of a conversion and appends them to the destination raw DV file.
// Outside a conversion no file is open and whatever arrives is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "video/CDataFile.h"

class CFrameSinkCallback {
public:
  // files: where the destination is written (not owned; it outlives the sink).
  explicit CFrameSinkCallback(IFiles& files) : m_Destination(files) {}
  // Starts the destination file, which replaces path only when kept; false when it cannot be opened.
  bool OpenDestination(const std::string& path);
  // Appends length bytes while the destination is open. False only when the append failed (a full
  // disk): the failure is reported here and never thrown into the muxer.
  bool BufferCB(const std::uint8_t* buffer, std::size_t length);
  // keep: the destination takes its name (false when that fails); otherwise it is thrown away.
  bool CloseDestination(bool keep);
  bool IsFileOpen() const { return m_FileOpen; }

private:
  bool m_FileOpen = false;
  CDataFile m_Destination;
};
