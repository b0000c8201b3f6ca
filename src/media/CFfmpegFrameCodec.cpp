/*
 * Gates each decode, encode and conversion on one remembered probe of the FFmpeg parts, then hands
 * the work to the picture decoder, the picture encoder or RunDvConversion, and turns their outcome
 * into MEDIA_ codes. The decoder, encoder, picture buffer and frame sink are members reused by
 * later calls, so calls on one object must not overlap.
 */
#include "media/CFfmpegFrameCodec.h"

#include <filesystem>
#include <vector>

#include "media/AviToDvConversion.h"
#include "media/CDvPictureDecoder.h"
#include "media/CDvPictureEncoder.h"
#include "media/CTempAviFile.h"
#include "media/FfmpegHandles.h"
#include "video/DvFrame.h"
#include "video/StoredResources.h"

namespace {
constexpr int RGB_BYTES_PER_PIXEL = 3;
constexpr int RGB_ROW_SIZE = DV_WIDTH * RGB_BYTES_PER_PIXEL;  // 2160, no gap between rows
constexpr int RGB_IMAGE_SIZE = RGB_ROW_SIZE * DV_HEIGHT;      // 1244160

bool ProbeLibraries() {
  return avcodec_find_decoder(AV_CODEC_ID_DVVIDEO) && avcodec_find_encoder(AV_CODEC_ID_DVVIDEO) &&
         avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO) && av_find_input_format("avi") &&
         av_guess_format("dv", nullptr, nullptr) && sws_isSupportedInput(AV_PIX_FMT_YUV420P) &&
         sws_isSupportedOutput(AV_PIX_FMT_BGR24) && sws_isSupportedInput(AV_PIX_FMT_BGR24) &&
         sws_isSupportedOutput(AV_PIX_FMT_YUV420P);
}

// The codec side's picture: bottom row first, blue, green, red; transparency dropped.
void ToBottomUpRgb(const std::uint32_t* pixels, std::vector<std::uint8_t>& image) {
  image.resize(RGB_IMAGE_SIZE);
  for (int y = 0; y < DV_HEIGHT; ++y) {
    // Output row 0 is picture row 575, which starts at pixel 575 * 720 = 414000.
    const std::uint32_t* row = pixels + static_cast<std::size_t>(DV_HEIGHT - 1 - y) * DV_WIDTH;
    std::uint8_t* out = image.data() + static_cast<std::size_t>(y) * RGB_ROW_SIZE;
    for (int x = 0; x < DV_WIDTH; ++x, out += RGB_BYTES_PER_PIXEL) {
      // A pixel 0x00112233 becomes the bytes 33, 22, 11.
      out[0] = static_cast<std::uint8_t>(row[x]);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x] >> 16);
    }
  }
}
}  // namespace

CFfmpegFrameCodec::CFfmpegFrameCodec(IFiles& files)
    : m_FrameSink(files), m_Decoder(std::make_unique<CDvPictureDecoder>()),
      m_Encoder(std::make_unique<CDvPictureEncoder>()) {}

// Defined here because the header only declares the decoder and encoder classes, and unique_ptr
// needs them complete to delete them.
CFfmpegFrameCodec::~CFfmpegFrameCodec() = default;

bool CFfmpegFrameCodec::IsDirectX8Present() {
  // Empty until the first question; an answer set by ForcePresence also counts, so no probe
  // follows it.
  if (!m_Present) {
    ++m_PresenceProbes;
    m_Present = ProbeLibraries();
  }
  return *m_Present;
}

int CFfmpegFrameCodec::DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) {
  if (!IsDirectX8Present()) return MEDIA_MISSING;
  CTempAviFile file;
  if (!file.Create()) return MEDIA_FILE_FAILED;
  return m_Decoder->Decode(std::span(frame, FRAME_SIZE), pixels) ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}

int CFfmpegFrameCodec::EncodeDvFrame(const std::uint32_t* pixels, std::uint8_t* frame) {
  if (!IsDirectX8Present()) return MEDIA_MISSING;
  // Filled before avi is built: the middle part is a view of m_RgbImage, and a resize afterwards
  // could leave it dangling.
  ToBottomUpRgb(pixels, m_RgbImage);
  CMemoryAviInput::Parts avi = {LoadBinaryResource(RESOURCE_RGB_AVI_HEADER), m_RgbImage,
                                LoadBinaryResource(RESOURCE_RGB_AVI_TRAILER)};
  CTempAviFile file;
  // An empty header or trailer means its template did not load, which is reported as a file
  // failure and not as a codec one.
  if (!file.Create() || avi[0].empty() || avi[2].empty()) return MEDIA_FILE_FAILED;
  return m_Encoder->Encode(avi, frame) ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}

int CFfmpegFrameCodec::ConvertAviToDv(const std::string& source, const std::string& destination, int audioStream) {
  if (!IsDirectX8Present()) return MEDIA_MISSING;
  // Creating the destination empties it: never when it is the source itself.
  std::error_code error;
  if (std::filesystem::equivalent(source, destination, error)) return MEDIA_FILE_FAILED;
  if (!m_FrameSink.OpenDestination(destination)) return MEDIA_FILE_FAILED;
  // The destination is open from here on, so each result has to reach CloseDestination. A failed
  // close changes only MEDIA_DONE; an earlier error code, such as IMPORT_NO_SUCH_AUDIO, is
  // returned as it is.
  int result = RunDvConversion(source, audioStream, m_FrameSink);
  // An aborted or failed conversion leaves the destination as it was.
  if (!m_FrameSink.CloseDestination(result == MEDIA_DONE) && result == MEDIA_DONE) result = MEDIA_FILE_FAILED;
  return result;
}
