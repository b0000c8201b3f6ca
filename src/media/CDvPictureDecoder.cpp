#include "media/CDvPictureDecoder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "video/IFrameCodec.h"

namespace {
constexpr int RGB_BYTES_PER_PIXEL = 3;
constexpr int RGB_ROW_SIZE = DV_WIDTH * RGB_BYTES_PER_PIXEL;  // 2160, no gap between rows
constexpr std::size_t RGB_IMAGE_SIZE = static_cast<std::size_t>(RGB_ROW_SIZE) * DV_HEIGHT;
constexpr std::size_t PIXEL_COUNT = static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT;

// Blue, green, red bytes, top row first, into pixels with transparency 0.
void FromTopDownRgbScalar(const std::uint8_t* image, std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, image += RGB_BYTES_PER_PIXEL) {
    pixels[i] = image[0] | image[1] << 8 | static_cast<std::uint32_t>(image[2]) << 16;
  }
}

#if defined(__x86_64__)
// The same, four pixels a step with one byte shuffle: the player converts every frame it shows.
__attribute__((target("ssse3"))) void FromTopDownRgbShuffled(const std::uint8_t* image, std::uint32_t* pixels) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);  // -1: a zero byte
  std::size_t i = 0;
  // Each step loads 16 bytes and uses 12, so the last pixels are left to the plain loop.
  for (; i + 6 <= PIXEL_COUNT; i += 4, image += 4 * RGB_BYTES_PER_PIXEL) {
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_shuffle_epi8(in, spread));
  }
  FromTopDownRgbScalar(image, pixels + i, PIXEL_COUNT - i);
}
#endif

void FromTopDownRgb(const std::uint8_t* image, std::uint32_t* pixels) {
#if defined(__x86_64__)
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) return FromTopDownRgbShuffled(image, pixels);
#endif
  FromTopDownRgbScalar(image, pixels, PIXEL_COUNT);
}
}  // namespace

bool CDvPictureDecoder::Decode(const CMemoryAviInput::Parts& avi, std::uint32_t* pixels) {
  CMemoryAviInput input;
  if (!input.Open(avi)) return false;
  const AVFrame* picture = m_Decoder.DecodeFirst(input.Get(), AV_CODEC_ID_DVVIDEO);
  if (!picture) return false;
  m_Image.resize(RGB_IMAGE_SIZE);
  std::uint8_t* data[4] = {m_Image.data(), nullptr, nullptr, nullptr};
  int lineSize[4] = {RGB_ROW_SIZE, 0, 0, 0};
  if (!m_Scaler.Scale(picture, AV_PIX_FMT_BGR24, data, lineSize)) return false;
  FromTopDownRgb(m_Image.data(), pixels);
  return true;
}
