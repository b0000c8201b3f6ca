// Stream 0 of a DV AVI file (type 1: interleaved "iavs"; type 2: "dvsd" video with separate audio)
// as whole 144000-byte frames by index. The file's index (or, without a sound one, the chunks of its
// "movi" lists) is copied once at open; a frame is then one positioned read, in any order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/AviMovieWalk.h"
#include "video/IAviReader.h"

struct AVStream;

class CAviReader : public IAviReader {
public:
  CAviReader() = default;
  ~CAviReader() override;
  CAviReader(const CAviReader&) = delete;
  CAviReader& operator=(const CAviReader&) = delete;

  // 0 opened; 1 not an AVI that can be read (or not a regular file), or stream 0 has no frames; 2 stream 0
  // is not 625/50 DV video.
  int Open(const std::string& path) override;
  void Close();
  std::int32_t GetFrameCount() const override { return static_cast<std::int32_t>(m_Frames.size()); }
  bool HasSeparateAudio() const override { return m_SeparateAudio; }
  // False when index is out of range, the index entry is not one whole frame, or the read is short.
  bool ReadFrame(std::int32_t index, std::uint8_t* buffer) override;

private:
  bool OpenRegularFile(const std::string& path, std::int64_t& length);
  int ReadStreamZero(const std::string& path, std::int64_t length);
  bool CopyIndex(AVStream* stream, std::int64_t length);
  int CheckFirstFrame();

  int m_Handle = -1;
  std::vector<FrameChunk> m_Frames;
  bool m_SeparateAudio = false;
};
