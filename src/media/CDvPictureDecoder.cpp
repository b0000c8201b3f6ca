#include "media/CDvPictureDecoder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>

#include "video/IFrameCodec.h"

namespace {
constexpr int RGB_BYTES_PER_PIXEL = 3;
constexpr int RGB_ROW_SIZE = DV_WIDTH * RGB_BYTES_PER_PIXEL;  // 2160, no gap between rows
constexpr std::size_t PIXEL_COUNT = static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT;
// The 24-bit picture is scaled into the last three quarters of the 32-bit one and spread forwards in
// place: each pixel is written at or before the bytes it is read from, and the picture stays in the
// cache, which a separate buffer (2.8 MB together) does not.
constexpr std::size_t RGB_OFFSET = PIXEL_COUNT;  // bytes: 4 * count - 3 * count

// Blue, green, red bytes, top row first, into pixels with transparency 0.
void SpreadRgbScalar(const std::uint8_t* image, std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, image += RGB_BYTES_PER_PIXEL) {
    pixels[i] = image[0] | image[1] << 8 | static_cast<std::uint32_t>(image[2]) << 16;
  }
}

#if defined(__x86_64__)
// The same, four pixels a step with one byte shuffle: the player converts every frame it shows. Each
// step loads before it stores, and its store ends before the first byte not read yet.
__attribute__((target("ssse3"))) void SpreadRgbShuffled(const std::uint8_t* image, std::uint32_t* pixels) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);  // -1: a zero byte
  std::size_t i = 0;
  // Each step loads 16 bytes and uses 12, so the last pixels are left to the plain loop.
  for (; i + 6 <= PIXEL_COUNT; i += 4, image += 4 * RGB_BYTES_PER_PIXEL) {
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_shuffle_epi8(in, spread));
  }
  SpreadRgbScalar(image, pixels + i, PIXEL_COUNT - i);
}
#endif

void SpreadRgb(const std::uint8_t* image, std::uint32_t* pixels) {
#if defined(__x86_64__)
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) return SpreadRgbShuffled(image, pixels);
#endif
  SpreadRgbScalar(image, pixels, PIXEL_COUNT);
}
}  // namespace

// The frame goes to the decoder as it is: wrapped in the one-frame AVI file, the demuxer would only
// hand the same bytes back, at the cost of opening it for every frame.
bool CDvPictureDecoder::Prepare(std::size_t frameSize) {
  if (!m_Packet || !m_Picture) return false;
  if (m_Packet->size != static_cast<int>(frameSize) && av_new_packet(m_Packet.get(), static_cast<int>(frameSize)) < 0) {
    return false;
  }
  if (m_Decoder) return true;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
  CodecHandle decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!decoder || avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
  m_Decoder = std::move(decoder);
  return true;
}

const AVFrame* CDvPictureDecoder::DecodePicture(std::span<const std::uint8_t> frame) {
  // Handing the last picture back first lets the decoder reuse its buffer, which is still in the cache;
  // the packet's buffer is ours again once the decoder has read it.
  av_frame_unref(m_Picture.get());
  if (!Prepare(frame.size()) || av_packet_make_writable(m_Packet.get()) < 0) return nullptr;
  std::memcpy(m_Packet->data, frame.data(), frame.size());
  if (avcodec_send_packet(m_Decoder.get(), m_Packet.get()) >= 0 &&
      avcodec_receive_frame(m_Decoder.get(), m_Picture.get()) >= 0) {
    return m_Picture.get();
  }
  avcodec_flush_buffers(m_Decoder.get());  // a frame that did not decode leaves nothing behind
  return nullptr;
}

bool CDvPictureDecoder::Decode(std::span<const std::uint8_t> frame, std::uint32_t* pixels) {
  const AVFrame* picture = DecodePicture(frame);
  if (!picture) return false;
  std::uint8_t* image = reinterpret_cast<std::uint8_t*>(pixels) + RGB_OFFSET;
  std::uint8_t* data[4] = {image, nullptr, nullptr, nullptr};
  int lineSize[4] = {RGB_ROW_SIZE, 0, 0, 0};
  if (!m_Scaler.Scale(picture, AV_PIX_FMT_BGR24, data, lineSize)) return false;
  SpreadRgb(image, pixels);
  return true;
}
