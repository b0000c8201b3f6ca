// DV frame codec speed through the installed media layer: one frame to a 720 x 576 picture and back, as
// previews, thumbnails, title frames and the player use it. The player shows 25 frames a second.
//
// BM_FfmpegDecodeBgr24 is the reference for BM_DecodeDvFrame: the same frame decoded with libavcodec's
// dvvideo and converted with the same bicubic swscale to 24-bit BGR, contexts opened once, as ffmpeg
// itself does when it runs
//   ffmpeg -stream_loop 999 -i frame.dv -threads 1 -sws_flags bicubic+accurate_rnd -f rawvideo
//          -pix_fmt bgr24 -y /dev/null
// on a file holding that one frame (frame.dv as written by BM_FfmpegDecodeBgr24's first run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "clock/CPicture.h"
#include "media/MediaLayer.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int PLAYER_FRAMES_PER_SECOND = 25;

// Smooth colour ramps with seeded noise on top: the detail of camera footage, so the coder has real
// work (a flat picture would flatter both directions).
CPicture MakeFootageLikePicture() {
  CPicture picture;
  picture.Create(DV_WIDTH, DV_HEIGHT);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> noise(-24, 24);
  auto clamp = [](int value) { return static_cast<std::uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value); };
  for (int y = 0; y < DV_HEIGHT; ++y) {
    std::uint32_t* row = picture.GetRow(y);
    for (int x = 0; x < DV_WIDTH; ++x) {
      std::uint32_t blue = clamp(x * 255 / DV_WIDTH + noise(random));
      std::uint32_t green = clamp(y * 255 / DV_HEIGHT + noise(random));
      std::uint32_t red = clamp(((x / 45 + y / 36) % 2) * 160 + 40 + noise(random));
      row[x] = blue | green << 8 | red << 16;
    }
  }
  return picture;
}

void ReportRate(benchmark::State& state) {
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  state.counters["player_needs"] = PLAYER_FRAMES_PER_SECOND;
}

void BM_EncodeDvFrame(benchmark::State& state) {
  CNoFiles files;  // nothing is converted here
  CMediaLayer media(files);
  CPicture picture = MakeFootageLikePicture();
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  for (auto _ : state) {
    int result = media.Codec().EncodeDvFrame(picture.GetBits(), frame.data());
    if (result != MEDIA_DONE) state.SkipWithError("EncodeDvFrame failed");
    benchmark::DoNotOptimize(frame.data());
  }
  ReportRate(state);
}
BENCHMARK(BM_EncodeDvFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The footage-like picture as a DV frame; empty when encoding failed.
std::vector<std::uint8_t> MakeFootageLikeFrame() {
  CNoFiles files;  // nothing is converted here
  CMediaLayer media(files);
  CPicture picture = MakeFootageLikePicture();
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  if (media.Codec().EncodeDvFrame(picture.GetBits(), frame.data()) != MEDIA_DONE) frame.clear();
  return frame;
}

void BM_DecodeDvFrame(benchmark::State& state) {
  std::vector<std::uint8_t> frame = MakeFootageLikeFrame();
  if (frame.empty()) {
    state.SkipWithError("no DV frame to decode: EncodeDvFrame failed");
    return;
  }
  CNoFiles files;  // nothing is converted here
  CMediaLayer media(files);
  CPicture decoded;
  decoded.Create(DV_WIDTH, DV_HEIGHT);
  for (auto _ : state) {
    int result = media.Codec().DecodeDvFrame(frame.data(), decoded.GetBits());
    if (result != MEDIA_DONE) state.SkipWithError("DecodeDvFrame failed");
    benchmark::DoNotOptimize(decoded.GetBits());
  }
  ReportRate(state);
}
BENCHMARK(BM_DecodeDvFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegDecodeBgr24(benchmark::State& state) {
  std::vector<std::uint8_t> frame = MakeFootageLikeFrame();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
  AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  if (frame.empty() || !decoder || !packet || !picture || avcodec_open2(decoder, codec, nullptr) < 0 ||
      av_new_packet(packet, static_cast<int>(FRAME_SIZE)) < 0) {
    state.SkipWithError("dvvideo decoder unusable");
    return;
  }
  if (std::FILE* file = std::fopen("frame.dv", "wb")) {
    std::fwrite(frame.data(), 1, frame.size(), file);
    std::fclose(file);
  }
  std::copy(frame.begin(), frame.end(), packet->data);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(DV_WIDTH) * 3 * DV_HEIGHT);
  std::uint8_t* data[4] = {image.data(), nullptr, nullptr, nullptr};
  int lineSize[4] = {DV_WIDTH * 3, 0, 0, 0};
  SwsContext* scaler = nullptr;
  for (auto _ : state) {
    if (avcodec_send_packet(decoder, packet) < 0 || avcodec_receive_frame(decoder, picture) < 0) {
      state.SkipWithError("decode failed");
      break;
    }
    scaler = sws_getCachedContext(scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                  DV_WIDTH, DV_HEIGHT, AV_PIX_FMT_BGR24, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                  nullptr, nullptr);
    sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, data, lineSize);
    av_frame_unref(picture);
    benchmark::DoNotOptimize(image.data());
  }
  sws_freeContext(scaler);
  av_frame_free(&picture);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  ReportRate(state);
}
BENCHMARK(BM_FfmpegDecodeBgr24)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
