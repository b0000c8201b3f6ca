// A whole-card copy of a card image whose clips take N MiB onto a fresh image target (written,
// flushed, read back from the medium and compared), and its write phase alone, side by side with
// cp --sparse=always of a file holding the same used bytes, alone and followed by a sync of the copy
// (the copy makes its writes durable; cp alone leaves them in the page cache). Files live in $TMPDIR.
// An image target is flushed once, after the read-back, so the write phase is the part cp does.
//   build/bench/card_copy_bench --benchmark_filter=. --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchHost.h"
#include "card/CDisk.h"
#include "ops/CardCopy.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CLinuxFiles.h"

namespace {

constexpr std::uint64_t CARD_BYTES = 4ull << 30;

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp ? tmp : "/tmp") + "/vintrel-card-copy-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  return folder;
}

std::int32_t ClustersFor(std::int64_t mebibytes) { return static_cast<std::int32_t>((mebibytes << 20) / CLUSTER_SIZE); }

void MakeSparse(const std::string& path, std::uint64_t bytes) {
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, bytes);
}

// A card with its clips spread over slots 1..8, and a plain file of the same clusters for cp.
void MakeSource(const std::string& card, const std::string& used, std::int32_t clusters) {
  MakeSparse(card, CARD_BYTES);
  std::unique_ptr<IBlockDevice> device;
  OpenCardDevice(card, true, device);
  CDisk disk;
  disk.OpenDevice(std::move(device), 0);
  disk.Format();
  std::vector<std::uint8_t> bytes(CLUSTER_SIZE);
  std::mt19937_64 random(7);
  std::ofstream plain(used, std::ios::binary | std::ios::trunc);
  std::int32_t perSlot = (clusters + 7) / 8, next = 0;
  for (int slot = 1; slot <= 8 && next < clusters; ++slot) {
    SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
    info.start = next + slot;  // a free cluster between clips
    info.length = std::min(perSlot, clusters - next);
    for (std::int32_t c = 0; c < info.length; ++c) {
      for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
      }
      disk.WriteCluster(info.start + c, bytes.data());
      plain.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    next += info.length;
  }
  disk.WriteFAT();
}

struct Files {
  std::string folder = Folder();
  std::string card = folder + "/source.img";
  std::string used = folder + "/used.bin";
  std::string target = folder + "/target.img";
  explicit Files(std::int32_t clusters) { MakeSource(card, used, clusters); }
  ~Files() { std::filesystem::remove_all(folder); }
};

// Copies the card onto a fresh image; writePhase times only up to the read-back (the final directory
// is on the medium then), watched from this thread while the copy runs on another.
void RunCopy(benchmark::State& state, bool writePhase) {
  std::int32_t clusters = ClustersFor(state.range(0));
  Files files(clusters);
  CQuietHost host;
  COpenCards cards;
  CLinuxFiles fileSystem(cards);
  CServices services(fileSystem);
  CCardSession session(host, nullptr, services);
  std::unique_ptr<IBlockDevice> source;
  OpenCardDevice(files.card, true, source);
  session.m_Disk.OpenDevice(std::move(source), 0);
  session.m_Disk.ReadFAT();
  CardCopyPlan plan;
  MakeSourcePlan(session, plan);
  for (auto _ : state) {
    MakeSparse(files.target, CARD_BYTES);
    ::sync();  // each run starts with nothing of the last one still on its way to the disk
    std::unique_ptr<IBlockDevice> device;
    OpenCardDevice(files.target, true, device);
    CDeviceTarget target("target", std::move(device));
    CCardDiskSource reader(*session.m_Disk.GetDevice(), plan);
    auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::thread copy([&] {
      RunCardCopy(session, reader, {&target});
      done = true;
    });
    while (writePhase && !target.m_Checking && !done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto written = std::chrono::steady_clock::now();
    copy.join();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>((writePhase ? written : end) - start).count());
    if (target.m_Result != CopyResult::MATCHED) state.SkipWithError("the copy did not match");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(clusters) * CLUSTER_SIZE);
}

void BM_CopyCardToImage(benchmark::State& state) { RunCopy(state, false); }
void BM_CopyCardToImageWritePhase(benchmark::State& state) { RunCopy(state, true); }

void RunCp(benchmark::State& state, bool sync) {
  std::int32_t clusters = ClustersFor(state.range(0));
  Files files(clusters);
  std::string command = "cp --sparse=always '" + files.used + "' '" + files.target + "'";
  if (sync) command += " && sync '" + files.target + "'";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(files.target);
    ::sync();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(clusters) * CLUSTER_SIZE);
}

void BM_CpSparse(benchmark::State& state) { RunCp(state, false); }
void BM_CpSparseAndSync(benchmark::State& state) { RunCp(state, true); }
}  // namespace

BENCHMARK(BM_CopyCardToImage)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CopyCardToImageWritePhase)
    ->Arg(64)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_CpSparse)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CpSparseAndSync)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
