#include "video/CDvSource.h"

#include <limits>

#include "video/DvFrame.h"

CDvSource::~CDvSource() { Close(); }

int CDvSource::Open(const std::string& path, bool raw) {
  Close();
  return raw ? OpenRaw(path) : OpenAvi(path);
}

int CDvSource::OpenRaw(const std::string& path) {
  if (!m_File.OpenFile(path, false)) return 1;
  std::uint64_t length = m_File.GetLength();
  std::uint64_t frames = length / FRAME_SIZE;
  // A frame count beyond 32 bits cannot be addressed by index; treat it as not a usable clip.
  if (length % FRAME_SIZE != 0 || frames > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    m_File.Close();
    return 2;
  }
  // Frames of 525/60 video (120000 bytes each) can fill such a length too; the player shows only 625/50.
  std::uint8_t header[DIF_BLOCK_SIZE] = {};
  if (frames > 0 && (m_File.Read(header, sizeof header) != sizeof header || Is525LineHeader(header))) {
    m_File.Close();
    return 2;
  }
  m_FrameCount = static_cast<std::int32_t>(frames);
  m_RawMode = true;
  m_Open = true;
  return 0;
}

int CDvSource::OpenAvi(const std::string& path) {
  std::unique_ptr<IAviReader> reader = m_AviReaders && *m_AviReaders ? (*m_AviReaders)() : nullptr;
  if (!reader) return 1;
  int result = reader->Open(path);
  if (result != 0) return result;
  m_FrameCount = reader->GetFrameCount();
  m_SeparateAudio = reader->HasSeparateAudio();
  m_Avi = std::move(reader);
  m_Open = true;
  return 0;
}

bool CDvSource::ReadFrame(std::int32_t index, std::uint8_t* buffer) {
  if (index < 0 || index >= m_FrameCount) return false;
  if (m_Avi) return m_Avi->ReadFrame(index, buffer);
  // A file cut short after opening would otherwise hand out a frame partly left from the last read.
  try {
    m_File.Seek(static_cast<std::uint64_t>(index) * FRAME_SIZE);
    return m_File.Read(buffer, FRAME_SIZE) == FRAME_SIZE;
  } catch (const CFileException&) {
    return false;
  }
}

void CDvSource::Close() {
  m_File.Close();
  m_Avi.reset();
  m_RawMode = false;
  m_FrameCount = 0;
  m_Open = false;
  m_SeparateAudio = false;
}
