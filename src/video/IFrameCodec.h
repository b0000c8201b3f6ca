// What the core needs from the media platform: one DV frame to 720 x 576 pixels and back, and the
// conversion of a type-2 DV AVI into a raw DV file. The media layer implements it; the front ends hand
// it to the core's services (ops/CServices.h), where CNoFrameCodec stands in until they do.
#pragma once
#include <cstdint>
#include <string>

constexpr int DV_WIDTH = 720;
constexpr int DV_HEIGHT = 576;

// Results of DecodeDvFrame, EncodeDvFrame and ConvertAviToDv.
constexpr int MEDIA_DONE = 0;
constexpr int MEDIA_MISSING = 1;      // frames cannot be decoded and encoded here
constexpr int MEDIA_FILE_FAILED = 2;  // temporary file (or conversion destination) failed
constexpr int MEDIA_GRAPH_FAILED = 3;

class IFrameCodec {
public:
  virtual ~IFrameCodec() = default;
  virtual bool IsDirectX8Present() = 0;
  // frame: 144000 bytes; pixels: DV_WIDTH x DV_HEIGHT pixels (B, G, R, transparency 0), row 0 on top.
  // On failure the pixels are left untouched.
  virtual int DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) = 0;
  // Transparency is ignored. On failure the frame is left untouched.
  virtual int EncodeDvFrame(const std::uint32_t* pixels, std::uint8_t* frame) = 0;
  // Appends stream 0's DV frames, with stream 1's audio muxed in, to a new raw DV file at destination.
  // audioStream >= 0 takes the file's audio streams counted from 0 instead; IMPORT_NO_SUCH_AUDIO
  // (video/IVideoImporter.h) when it has no such stream.
  virtual int ConvertAviToDv(const std::string& source, const std::string& destination, int audioStream) = 0;
};

// No media platform: every call answers "DirectX 8 missing" (result 1).
class CNoFrameCodec : public IFrameCodec {
public:
  bool IsDirectX8Present() override { return false; }
  int DecodeDvFrame(const std::uint8_t*, std::uint32_t*) override { return MEDIA_MISSING; }
  int EncodeDvFrame(const std::uint32_t*, std::uint8_t*) override { return MEDIA_MISSING; }
  int ConvertAviToDv(const std::string&, const std::string&, int) override { return MEDIA_MISSING; }
};

