// Clock creation speed: one second's rendering, rendering plus encoding of a record, and records per
// second (with the time of a whole clock) for the whole-frame reference loop, the serial loop and
// the worker threads on 1, 2 and all cores. Run with --benchmark_filter to pick.
#include <benchmark/benchmark.h>

#include "clock/CClockRenderer.h"
#include "clock/ClockRendererReference.h"
#include "codec/CClockEncoder.h"
#include "codec/ClockEncoderReference.h"
#include "ops/ClockRecordSource.h"

namespace {
constexpr int CLOCK_RECORDS = 43200;

// Hands of a plausible size: bars pointing right from the centre with a soft edge.
CPicture MakeHand(int length, int halfThickness, std::uint32_t colour) {
  CPicture hand;
  hand.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  hand.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  for (int x = 340; x < 360 + length; ++x)
    for (int y = 288 - halfThickness - 1; y <= 288 + halfThickness + 1; ++y) {
      bool edge = y < 288 - halfThickness || y > 288 + halfThickness;
      hand.SetPixel(x, y, colour | (edge ? 0x80000000u : 0u));
    }
  return hand;
}

struct Hands {
  CPicture hour = MakeHand(140, 5, 0x00202080u);
  CPicture minute = MakeHand(210, 3, 0x00208020u);
  CPicture second = MakeHand(250, 1, 0x00C02020u);
  ClockRun Run() const {
    ClockRun run;
    run.hourHand = &hour;
    run.minuteHand = &minute;
    run.secondHand = &second;
    run.centreX = 360;
    run.centreY = 288;
    return run;
  }
};

const Hands& GetHands() {
  static const Hands hands;
  return hands;
}

void BM_RenderSecond(benchmark::State& state) {
  const Hands& hands = GetHands();
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, 360, 288, ClockOptions{});
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.RenderSecond(k, k % 3600, k % 60).GetBits());
    k = (k + 1) % 43200;
  }
}
BENCHMARK(BM_RenderSecond);

void BM_RenderAndEncodeRecord(benchmark::State& state) {
  const Hands& hands = GetHands();
  CClockRenderer renderer;
  renderer.Prepare(hands.hour, hands.minute, hands.second, 360, 288, ClockOptions{});
  CClockEncoder encoder;
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  int k = 0;
  double macroblocks = 0, reused = 0;
  for (auto _ : state) {
    const CPicture& composite = renderer.RenderSecond(k, k % 3600, k % 60);
    encoder.Encode(composite, renderer.GetDrawnSpans(), record.data());
    benchmark::DoNotOptimize(record.data());
    macroblocks += encoder.GetLastMacroblockCount();
    reused += encoder.GetLastReusedCount();
    k = (k + 1) % 43200;
  }
  state.counters["macroblocks"] = macroblocks / state.iterations();
  state.counters["reused"] = reused / state.iterations();
}
BENCHMARK(BM_RenderAndEncodeRecord);

// A fixed stretch of 600 records from 0:16:40 through the production maker, the same work every
// iteration: steadier than the whole clock for comparing two builds on a busy machine.
void BM_ClockStretch(benchmark::State& state) {
  constexpr int FIRST = 1000;
  constexpr int RECORDS = 600;
  const Hands& hands = GetHands();
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  CPicture preview;
  preview.Create(CLOCK_PICTURE_WIDTH / 4, CLOCK_PICTURE_HEIGHT / 4);
  for (auto _ : state) {
    CClockRenderer renderer;
    renderer.Prepare(hands.hour, hands.minute, hands.second, 360, 288, ClockOptions{});
    CClockRecordMaker maker;
    for (int k = FIRST; k < FIRST + RECORDS; ++k) {
      const CPicture& composite = renderer.RenderSecond(k, k % 3600, k % 60);
      maker.Make(composite, renderer.GetDrawnSpans(), record.data(), HasClockPreview(k) ? &preview : nullptr);
      benchmark::DoNotOptimize(record.data());
    }
  }
}
BENCHMARK(BM_ClockStretch)->Unit(benchmark::kMillisecond);

void ReportRate(benchmark::State& state, int records) {
  double total = static_cast<double>(records) * static_cast<double>(state.iterations());
  state.counters["records_per_second"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  // Seconds for the 43200 records of a whole clock at this rate.
  state.counters["clock_seconds"] =
      benchmark::Counter(total / 43200.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Drain(IClockRecordSource& source) {
  const std::uint8_t* record = nullptr;
  const CPicture* preview = nullptr;
  while (source.Next(record, preview)) benchmark::DoNotOptimize(record);
}

// The whole-frame loop: the plain reference renderer and the step-by-step encoder. Slow; a short stretch.
void BM_WholeFrameLoop(benchmark::State& state) {
  constexpr int RECORDS = 60;
  const Hands& hands = GetHands();
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  for (auto _ : state) {
    CClockRendererReference renderer;
    renderer.Prepare(hands.hour, hands.minute, hands.second, 360, 288, ClockOptions{});
    for (int k = 0; k < RECORDS; ++k) {
      int chunks = EncodeClockPictureReference(renderer.RenderSecond(k, k % 3600, k % 60), record.data());
      std::fill(record.begin() + CHUNK_SIZE * chunks, record.end(), 0xFF);
      benchmark::DoNotOptimize(record.data());
    }
  }
  ReportRate(state, RECORDS);
}
BENCHMARK(BM_WholeFrameLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The single-threaded reference loop of "Create clock" (CSerialClockSource), over the first hour.
void BM_SerialLoop(benchmark::State& state) {
  constexpr int RECORDS = 3600;
  const Hands& hands = GetHands();
  for (auto _ : state) {
    CSerialClockSource source(hands.Run(), RECORDS);
    Drain(source);
  }
  ReportRate(state, RECORDS);
}
BENCHMARK(BM_SerialLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The production path over a whole clock; range(0) worker threads (0 = one per core).
void BM_ThreadedClock(benchmark::State& state) {
  const Hands& hands = GetHands();
  for (auto _ : state) {
    CThreadedClockSource source(hands.Run(), CLOCK_RECORDS, static_cast<int>(state.range(0)));
    Drain(source);
  }
  ReportRate(state, CLOCK_RECORDS);
}
BENCHMARK(BM_ThreadedClock)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}  // namespace
