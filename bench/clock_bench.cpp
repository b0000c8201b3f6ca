// Clock creation speed: one second's rendering, rendering plus encoding of a record, and the whole
// record pipeline (records per second) serial against worker threads.
#include <benchmark/benchmark.h>

#include "clock/CClockRenderer.h"
#include "codec/CClockEncoder.h"
#include "ops/ClockRecordSource.h"

namespace {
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

// range(0): 1 = the serial reference loop, otherwise that many worker threads (0 = one per core).
void BM_RecordPipeline(benchmark::State& state) {
  constexpr int RECORDS = 1200;
  const Hands& hands = GetHands();
  for (auto _ : state) {
    std::unique_ptr<IClockRecordSource> source;
    if (state.range(0) == 1) {
      source = std::make_unique<CSerialClockSource>(hands.Run(), RECORDS);
    } else {
      source = std::make_unique<CThreadedClockSource>(hands.Run(), RECORDS, static_cast<int>(state.range(0)));
    }
    const std::uint8_t* record = nullptr;
    const CPicture* preview = nullptr;
    while (source->Next(record, preview)) benchmark::DoNotOptimize(record);
  }
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(RECORDS) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordPipeline)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
