// A full card (a 1 GiB image: a clock and eight clips of 150 frames) on which one clip changes, made
// to match in two ways: apply of a description (it reads the card to recognise what is there and
// writes the one clip and the directory), and restore-card of a card file of the wanted card (it
// writes every clip and the clock, then reads them back), with save-card of that file beside it.
// Each reports the bytes it wrote to and read from the card, which on a real card set the time. Files
// live in $TMPDIR; $VINTREL_BENCH_CARD names another card file of 1 GiB to work on instead, such as
// the "card" file of tests/emulated's card served at a card's pace:
//   build/bench/description_bench
//   build/bin/vintrel_emulated_card /tmp/ec -o image=/tmp/ec.img,size=1G,rate=20M,read_rate=80M
//   VINTREL_BENCH_CARD=/tmp/ec/card build/bench/description_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "BenchHost.h"
#include "card/CBlockDeviceFilter.h"
#include "card/CDisk.h"
#include "ops/CardCopy.h"
#include "ops/ClockTransfer.h"
#include "ops/DescriptionApply.h"
#include "platform/CLinuxDriveAccess.h"
#include "toml/CTomlDescriptionReader.h"
#include "video/CDataFile.h"
#include "video/DvFrame.h"
#include "platform/CLinuxFiles.h"

namespace {
constexpr std::uint64_t CARD_BYTES = 1ull << 30;
constexpr int CLIP_FRAMES = 150;

// Counts the bytes moved through it.
class CCountingDevice : public CBlockDeviceFilter {
public:
  CCountingDevice(std::unique_ptr<IBlockDevice> inner, std::uint64_t& written, std::uint64_t& read)
      : CBlockDeviceFilter(std::move(inner)), m_Written(written), m_Read(read) {}
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    bool done = m_Inner->Read(buffer, size, moved, error);
    m_Read += moved;
    return done;
  }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    bool done = m_Inner->Write(buffer, size, moved, error);
    m_Written += moved;
    return done;
  }

private:
  std::uint64_t& m_Written;
  std::uint64_t& m_Read;
};

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/vintrel-description-bench-" + std::to_string(::getpid());
}

// CLIP_FRAMES frames of random pictures that pass the DV frame test, different for each seed.
void MakeClip(const std::string& path, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < CLIP_FRAMES; ++i) {
    for (std::size_t b = 0; b + 8 <= frame.size(); b += 8) {
      std::uint64_t word = random();
      std::memcpy(frame.data() + b, &word, 8);
    }
    frame[0] = 0;        // no 525-line header
    frame[4320] = 0x70;  // the audio block and source pack of a PAL frame
    frame[4323] = 0x50;
    file.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  }
}

// A clock file of records that are all different, as a rendered clock's are.
void MakeClock(const std::string& path) {
  std::mt19937_64 random(99);
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
    for (std::size_t b = 0; b < 64; b += 8) {
      std::uint64_t word = random();
      std::memcpy(record.data() + b, &word, 8);
    }
    file.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
}

// slot 3 holds clip variant (3 or 9); the others are the same in both.
std::string DescriptionText(int variant) {
  std::string text = "[clock]\nclock_file = \"clock.clk\"\n";
  for (int slot = 1; slot <= 8; ++slot) {
    int clip = slot == 3 ? variant : slot;
    text += "[slot." + std::to_string(slot) + "]\nfile = \"clip" + std::to_string(clip) + ".dv\"\n";
  }
  return text;
}

// The clips, the clock and the two descriptions: seeded, so made once for every benchmark (about
// 1 GB of writes) and removed at exit.
const std::string& Inputs() {
  static const std::string folder = [] {
    std::string made = Folder();
    std::filesystem::create_directories(made);
    for (unsigned clip = 1; clip <= 9; ++clip) MakeClip(made + "/clip" + std::to_string(clip) + ".dv", clip);
    MakeClock(made + "/clock.clk");
    for (int variant : {3, 9}) {
      std::ofstream(made + "/variant" + std::to_string(variant) + ".toml") << DescriptionText(variant);
    }
    return made;
  }();
  return folder;
}

struct CRemoveInputs {
  ~CRemoveInputs() { std::filesystem::remove_all(Folder()); }
} g_Remove;

// One benchmark's card, cache and card file, fresh for each: only the inputs are shared.
struct Bench {
  std::string folder = Inputs();
  std::string work = folder + "/work";
  std::string card = std::getenv("VINTREL_BENCH_CARD") ? std::getenv("VINTREL_BENCH_CARD") : work + "/card.img";
  CQuietHost host;
  CTomlDescriptionReader reader;
  COpenCards cards;
  CLinuxFiles files{cards};
  CServices services{files};
  std::unique_ptr<CCardSession> session;
  std::uint64_t written = 0;
  std::uint64_t read = 0;

  Bench() {
    std::filesystem::create_directories(work);
    host.answer = ID_YES;
    services.descriptionReader = &reader;
    services.cacheFolder = work + "/cache";
    if (!std::getenv("VINTREL_BENCH_CARD")) WriteEmptyFile(files, card, CARD_BYTES);
    Open();
    session->m_Disk.Format();
    session->m_Disk.WriteFAT();
  }
  ~Bench() {
    session.reset();
    std::filesystem::remove_all(work);
  }
  void Open() {
    session.reset();
    session = std::make_unique<CCardSession>(host, nullptr, services);
    std::unique_ptr<IBlockDevice> device;
    OpenCardDevice(card, true, device);
    session->m_Disk.OpenDevice(std::make_unique<CCountingDevice>(std::move(device), written, read), 0);
    session->m_Disk.ReadFAT();
  }
  bool Apply(int variant) {
    PreparedDescription prepared;
    std::string path = folder + "/variant" + std::to_string(variant) + ".toml";
    return PrepareDescription(*session, path, prepared) && ApplyDescription(*session, prepared, false);
  }
};

void Report(benchmark::State& state, const Bench& bench) {
  double runs = static_cast<double>(state.iterations());
  state.counters["MB_written"] = static_cast<double>(bench.written) / runs / (1 << 20);
  state.counters["MB_read"] = static_cast<double>(bench.read) / runs / (1 << 20);
}

// Each run changes slot 3 to the other variant: one clip to write, the rest and the clock to recognise.
void BM_ApplyOneClipChange(benchmark::State& state) {
  Bench bench;
  if (!bench.Apply(3)) state.SkipWithError(("the first apply failed: " + bench.host.lastError).c_str());
  int variant = 3;
  bench.written = bench.read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    variant = variant == 3 ? 9 : 3;
    ::sync();
    state.ResumeTiming();
    if (!bench.Apply(variant)) state.SkipWithError(("apply failed: " + bench.host.lastError).c_str());
  }
  Report(state, bench);
}

// The same change made by restoring a card file of the wanted card, saved beforehand (save-card is
// measured on its own below).
void BM_RestoreCardOfTheSameResult(benchmark::State& state, bool save) {
  Bench bench;
  if (!bench.Apply(9)) state.SkipWithError(("the first apply failed: " + bench.host.lastError).c_str());
  std::string saved = bench.work + "/wanted.card";
  if (!save && !SaveCard(*bench.session, saved)) state.SkipWithError("save-card failed");
  bench.written = bench.read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(saved + (save ? "" : ".none"));
    ::sync();
    state.ResumeTiming();
    bool done = save ? SaveCard(*bench.session, saved) : RestoreCard(*bench.session, saved);
    std::string failure = save ? "save-card failed" : "restore-card failed: " + bench.host.lastError;
    if (!done) state.SkipWithError(failure.c_str());
  }
  Report(state, bench);
}

void BM_RestoreCard(benchmark::State& state) { BM_RestoreCardOfTheSameResult(state, false); }
void BM_SaveCard(benchmark::State& state) { BM_RestoreCardOfTheSameResult(state, true); }
}  // namespace

BENCHMARK(BM_ApplyOneClipChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RestoreCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SaveCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
