// Clock picture codec speed: a typical hands picture through the reference and the fast encoder, and
// back through the decoder. A clock is 43200 such encodes.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/codec/SyntheticPictures.h"
#include "codec/CClockEncoder.h"
#include "codec/ClockDecoder.h"
#include "codec/ClockEncoderReference.h"

namespace {
// 0:15:37, the second shown in the clock preview.
constexpr int PREVIEW_SECOND = 937;

void BM_EncodeReference(benchmark::State& state) {
  CPicture picture;
  DrawHandsPicture(picture, PREVIEW_SECOND);
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeClockPictureReference(picture, record.data()));
  state.SetItemsProcessed(state.iterations());  // items per second = records per second
}
BENCHMARK(BM_EncodeReference)->Unit(benchmark::kMicrosecond);

// A fresh encoder every time: nothing remembered, every macroblock analysed and coded.
void BM_EncodeFast(benchmark::State& state) {
  CPicture picture;
  DrawHandsPicture(picture, PREVIEW_SECOND);
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  int macroblocks = 0, step = 0;
  for (auto _ : state) {
    CClockEncoder encoder;
    benchmark::DoNotOptimize(encoder.Encode(picture, record.data()));
    macroblocks = encoder.GetLastMacroblockCount();
    step = encoder.GetLastStep();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["macroblocks"] = macroblocks;
  state.counters["step"] = step;
}
BENCHMARK(BM_EncodeFast)->Unit(benchmark::kMicrosecond);

// The same picture again and again: every macroblock is remembered, only finding and packing remain.
void BM_EncodeFastRepeated(benchmark::State& state) {
  CPicture picture;
  DrawHandsPicture(picture, PREVIEW_SECOND);
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  CClockEncoder encoder;
  for (auto _ : state) benchmark::DoNotOptimize(encoder.Encode(picture, record.data()));
  state.SetItemsProcessed(state.iterations());
  state.counters["reused"] = encoder.GetLastReusedCount();
}
BENCHMARK(BM_EncodeFastRepeated)->Unit(benchmark::kMicrosecond);

void BM_Decode(benchmark::State& state) {
  CPicture picture;
  DrawHandsPicture(picture, PREVIEW_SECOND);
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES, 0xFF);
  int chunks = EncodeClockPicture(picture, record.data());
  std::fill(record.begin() + CHUNK_SIZE * chunks, record.end(), 0xFF);
  CPicture decoded;
  decoded.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  for (auto _ : state) {
    DecodeClockPicture(decoded, record.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["chunks"] = chunks;
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
}  // namespace
