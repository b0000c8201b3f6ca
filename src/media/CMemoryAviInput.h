// An AVI demuxer over a one-frame AVI file held in memory as its three parts (header template,
// payload, trailer template), read as if they lay back to back.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "media/FfmpegHandles.h"

class CMemoryAviInput {
public:
  using Parts = std::array<std::span<const std::uint8_t>, 3>;

  CMemoryAviInput() = default;
  ~CMemoryAviInput();
  CMemoryAviInput(const CMemoryAviInput&) = delete;
  CMemoryAviInput& operator=(const CMemoryAviInput&) = delete;

  // Opens the parts (which must outlive this object) with the AVI demuxer only; false on failure.
  bool Open(const Parts& parts);
  AVFormatContext* Get() const { return m_Input; }

  // The demuxer's read and seek callbacks.
  int Read(std::uint8_t* buffer, int size);
  std::int64_t Seek(std::int64_t offset, int whence);

private:
  Parts m_Parts;
  std::int64_t m_Size = 0;
  std::int64_t m_Position = 0;
  AVIOContext* m_Io = nullptr;
  AVFormatContext* m_Input = nullptr;
};
