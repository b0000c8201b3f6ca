// The recovery scan of a card image whose directory is lost, beside dd reading the same bytes (the
// whole data area). Sparse images of 4 GiB and 32 GiB each hold eight clips of 500 frames spread over
// the card. The scan runs as it does on an image (unwritten holes skipped with one query each) and as
// it must on a card (every cluster's ten sectors read); both with the image's pages in the page cache
// (warm) and dropped before each run (cold), and dd likewise. Files live in $TMPDIR.
//   build/bench/recovery_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "card/CBlockDeviceFilter.h"
#include "card/CDisk.h"
#include "ops/CRecoveryScanner.h"
#include "platform/CLinuxDriveAccess.h"
#include "video/StoredResources.h"

namespace {
constexpr int CLIPS = 8;
constexpr int FRAMES = 500;

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp ? tmp : "/tmp") + "/vintrel-recovery-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  return folder;
}

// A frame of a recording at time code frame (the stored blank frame with its time code packs set).
void SetTimeCode(std::uint8_t* frame, int number) {
  int frames = number % 25, seconds = number / 25 % 60, minutes = number / 1500 % 60;
  auto bcd = [](int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); };
  for (int block = 1; block <= 2; ++block) {
    for (int sync = 0; sync < 6; ++sync) {
      std::uint8_t* pack = frame + block * 80 + 3 + sync * 8 + 3;
      if (pack[0] != 0x13) continue;
      pack[1] = bcd(frames);
      pack[2] = bcd(seconds);
      pack[3] = bcd(minutes);
    }
  }
}

// Eight clips, each a title cluster with its clip info and 500 frames, spread evenly; no directory.
void MakeImage(const std::string& path, std::uint64_t bytes) {
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, bytes);
  std::unique_ptr<IBlockDevice> device;
  OpenCardDevice(path, true, device);
  CDisk disk;
  disk.OpenDevice(std::move(device), 0);
  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0);
  std::memcpy(cluster.data(), blank.data(), FRAME_SIZE);
  std::int32_t spacing = disk.m_TotalClusters / CLIPS;
  for (int clip = 0; clip < CLIPS; ++clip) {
    std::int32_t start = clip * spacing;
    std::vector<std::uint8_t> title = cluster;
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName("clip" + std::to_string(clip));
    WriteClipInfo(info, title.data() + CLIP_INFO_OFFSET);
    disk.WriteCluster(start, title.data());
    for (int frame = 0; frame < FRAMES; ++frame) {
      SetTimeCode(cluster.data(), clip * 10000 + frame);
      disk.WriteCluster(start + 1 + frame, cluster.data());
    }
  }
  disk.Flush();
}

const std::string& Image(std::int64_t mebibytes) {
  static std::string folder = Folder();
  static std::map<std::int64_t, std::string> images;
  auto found = images.find(mebibytes);
  if (found != images.end()) return found->second;
  std::string path = folder + "/card-" + std::to_string(mebibytes) + "M.img";
  MakeImage(path, static_cast<std::uint64_t>(mebibytes) << 20);
  return images[mebibytes] = path;
}

struct CRemoveImages {
  ~CRemoveImages() {
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::remove_all(std::string(tmp ? tmp : "/tmp") + "/vintrel-recovery-bench-" + std::to_string(::getpid()));
  }
} g_Remove;

// The image's pages out of the page cache (only this file's).
void DropCache(const std::string& path) {
  int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return;
  ::fdatasync(handle);
  ::posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
  ::close(handle);
}

// A card's device cannot tell written from unwritten: every cluster is read.
class CNoHoles : public CBlockDeviceFilter {
public:
  explicit CNoHoles(std::unique_ptr<IBlockDevice> inner) : CBlockDeviceFilter(std::move(inner)) {}
  bool IsRemovable() const override { return true; }
  std::uint64_t NextDataOffset(std::uint64_t offset) override { return offset; }
};

// range(0): MiB of the image; range(1): 1 to drop its pages first; range(2): 1 to skip holes.
void BM_RecoveryScan(benchmark::State& state) {
  const std::string& path = Image(state.range(0));
  CNoFrameCodec codec;  // the title frames are not decoded: the scan's reading alone is measured
  CLog log;
  for (auto _ : state) {
    if (state.range(1)) DropCache(path);
    std::unique_ptr<IBlockDevice> device;
    OpenCardDevice(path, true, device);
    if (!state.range(2)) device = std::make_unique<CNoHoles>(std::move(device));
    CDisk disk;
    disk.OpenDevice(std::move(device), 0);
    auto start = std::chrono::steady_clock::now();
    CRecoveryScanner scanner(disk, codec, log);
    while (scanner.Step(std::chrono::milliseconds(50))) {
    }
    RecoveryScan scan;
    bool done = scanner.Finish(scan);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!done || scan.clips.size() != CLIPS) state.SkipWithError("the scan did not find the eight clips");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>((state.range(0) << 20) - DATA_AREA_OFFSET));
}

// dd of the data area, the bytes the scan looks through.
void BM_DdDataArea(benchmark::State& state) {
  const std::string& path = Image(state.range(0));
  std::string command = "dd if='" + path + "' of=/dev/null bs=1M iflag=skip_bytes skip=" +
                        std::to_string(DATA_AREA_OFFSET) + " status=none";
  for (auto _ : state) {
    if (state.range(1)) {
      state.PauseTiming();
      DropCache(path);
      state.ResumeTiming();
    }
    if (std::system(command.c_str()) != 0) state.SkipWithError("dd failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>((state.range(0) << 20) - DATA_AREA_OFFSET));
}
}  // namespace

BENCHMARK(BM_RecoveryScan)
    ->ArgNames({"MiB", "cold", "holes"})
    ->ArgsProduct({{4096, 32768}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_DdDataArea)
    ->ArgNames({"MiB", "cold"})
    ->ArgsProduct({{4096, 32768}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
