// Frame decoding and encoding, and AVI-to-DV conversion, through FFmpeg. A frame or picture goes to the
// codec as a one-frame AVI built from the stored templates and demuxed by libavformat from memory, under
// an unnamed temporary file of the call; the codec contexts are kept from call to call, as the player
// decodes frame after frame.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/CFrameSinkCallback.h"
#include "video/IFrameCodec.h"

class CDvPictureDecoder;
class CDvPictureEncoder;

class CFfmpegFrameCodec : public IFrameCodec {
public:
  // files: where conversions write their destination (not owned; it outlives the codec).
  explicit CFfmpegFrameCodec(IFiles& files);
  ~CFfmpegFrameCodec() override;
  CFfmpegFrameCodec(const CFfmpegFrameCodec&) = delete;
  CFfmpegFrameCodec& operator=(const CFfmpegFrameCodec&) = delete;

  // True when the dvvideo decoder and encoder, the AVI demuxer, the dv muxer and swscale are all
  // usable here. Asked once; the answer holds for the life of the object.
  bool IsDirectX8Present() override;
  int DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) override;
  int EncodeDvFrame(const std::uint32_t* pixels, std::uint8_t* frame) override;
  int ConvertAviToDv(const std::string& source, const std::string& destination, int audioStream) override;

  // Replaces the remembered answer (tests use it to act as if the codecs were missing).
  void ForcePresence(bool present) { m_Present = present; }
  // How many times the libraries were actually probed.
  int GetPresenceProbes() const { return m_PresenceProbes; }

private:
  std::optional<bool> m_Present;
  int m_PresenceProbes = 0;
  CFrameSinkCallback m_FrameSink;
  std::unique_ptr<CDvPictureDecoder> m_Decoder;
  std::unique_ptr<CDvPictureEncoder> m_Encoder;
  std::vector<std::uint8_t> m_RgbImage;
};
