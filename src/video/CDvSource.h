// The current clip: one open clip file (raw DV, or DV AVI through IAviReader) that hands out its
// frames by index. Used from the user-interface thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "video/CDataFile.h"
#include "video/IAviReader.h"

class CDvSource {
public:
  // files: where raw DV files are read. aviReaders makes the reader of each AVI file opened; without
  // one AVI files cannot be opened. Neither is copied; they outlive the source.
  explicit CDvSource(IFiles& files) : m_File(files) {}
  CDvSource(IFiles& files, const AviReaderFactory& aviReaders) : m_AviReaders(&aviReaders), m_File(files) {}
  virtual ~CDvSource();
  CDvSource(const CDvSource&) = delete;
  CDvSource& operator=(const CDvSource&) = delete;

  // Closes what was open, then opens path. 0 opened, 1 cannot open, 2 not usable as DV.
  int Open(const std::string& path, bool raw);
  void Close();
  // Copies frame index (first 144000 bytes of buffer); false when index >= frame count or on failure.
  bool ReadFrame(std::int32_t index, std::uint8_t* buffer);
  std::int32_t GetFrameCount() const { return m_FrameCount; }
  bool IsOpen() const { return m_Open; }
  bool HasSeparateAudio() const { return m_SeparateAudio; }

private:
  int OpenRaw(const std::string& path);
  int OpenAvi(const std::string& path);

  const AviReaderFactory* m_AviReaders = nullptr;
  bool m_RawMode = false;

  CDataFile m_File;
  std::unique_ptr<IAviReader> m_Avi;
  std::int32_t m_FrameCount = 0;
  bool m_Open = false;
  bool m_SeparateAudio = false;
};
