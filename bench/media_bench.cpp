// DV frame codec speed through the installed media layer: one frame to a 720 x 576 picture and back, as
// previews, thumbnails, title frames and the player use it. The player shows 25 frames a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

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
  InstallMediaLayer();
  CPicture picture = MakeFootageLikePicture();
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  for (auto _ : state) {
    int result = EncodeDvFrame(picture.GetBits(), frame.data());
    if (result != MEDIA_DONE) state.SkipWithError("EncodeDvFrame failed");
    benchmark::DoNotOptimize(frame.data());
  }
  ReportRate(state);
}
BENCHMARK(BM_EncodeDvFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeDvFrame(benchmark::State& state) {
  InstallMediaLayer();
  CPicture picture = MakeFootageLikePicture();
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  if (EncodeDvFrame(picture.GetBits(), frame.data()) != MEDIA_DONE) {
    state.SkipWithError("no DV frame to decode: EncodeDvFrame failed");
    return;
  }
  CPicture decoded;
  decoded.Create(DV_WIDTH, DV_HEIGHT);
  for (auto _ : state) {
    int result = DecodeDvFrame(frame.data(), decoded.GetBits());
    if (result != MEDIA_DONE) state.SkipWithError("DecodeDvFrame failed");
    benchmark::DoNotOptimize(decoded.GetBits());
  }
  ReportRate(state);
}
BENCHMARK(BM_DecodeDvFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
