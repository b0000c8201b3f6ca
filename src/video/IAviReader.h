// What CDvSource needs from a DV AVI file: stream 0's frames by index. The media layer implements it;
// the front ends hand its factory to the core's services (without one, AVI files cannot be opened:
// result 1).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IAviReader {
public:
  virtual ~IAviReader() = default;
  // 0 opened, 1 cannot open, 2 stream 0 is not usable DV video.
  virtual int Open(const std::string& path) = 0;
  virtual std::int32_t GetFrameCount() const = 0;
  // Type-2 DV AVI (dvsd video with a separate audio stream).
  virtual bool HasSeparateAudio() const = 0;
  // Copies the whole 144000-byte frame of stream 0 at index into buffer; false when it cannot.
  virtual bool ReadFrame(std::int32_t index, std::uint8_t* buffer) = 0;
};

using AviReaderFactory = std::function<std::unique_ptr<IAviReader>()>;

