// Video import speed: 10 s clips converted to PAL DV by the media layer, each beside the ffmpeg command
// line doing the same conversion of the same file on the same cores:
//
//   1080p: a 1920 x 1080 H.264 + AAC clip at 25 frames a second (whole pictures), by
//     ffmpeg -nostdin -v error -y -i clip.mp4 -vf "fps=25:start_time=0,scale=720:576:out_color_matrix=bt601:
//       out_range=tv,pad=720:576:0:0:black,setsar=64/45,format=yuv420p" -flags +ildct -target pal-dv out.dv
//   1080i: a 1920 x 1080 H.264 + AAC clip of 50 fields a second, top field first, coded as fields, by
//     ffmpeg ... -vf "bwdif=mode=send_field:deint=interlaced,fps=50:start_time=0,scale=...,setsar=64/45,
//       interlace=scan=bff,format=yuv420p" -flags +ildct -target pal-dv out.dv
//
// (each one line; the filter text is the one the import builds for that clip; the ffmpeg benchmarks
// print the command they ran as their label), and both write byte-identical files. The clips show
// ffmpeg's testsrc2, made once with x264 "veryfast" and a 48 kHz stereo AAC tone. Clips and outputs
// live in $VINTREL_BENCH_DIR, else in /dev/shm where there is one: the import syncs its file before
// renaming it and ffmpeg does not, and a shared disk's write-back speed would otherwise decide both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/CVideoFilter.h"
#include "media/CVideoImporter.h"
#include "media/MotionPlan.h"
#include "media/PictureGeometry.h"
#include "platform/CLinuxFiles.h"

namespace {
constexpr int CLIP_SECONDS = 10;
constexpr int CLIP_FRAMES = CLIP_SECONDS * 25;

struct ClipKind {
  const char* name;
  int rate;             // pictures a second of the test picture
  const char* coding;   // how they are coded
  MotionPlan plan;
};

const ClipKind PROGRESSIVE = {"clip1080p.mp4", 25, "", MotionPlan::PICTURES};
const ClipKind INTERLACED = {"clip1080i.mp4", 50, "-vf interlace=scan=tff:lowpass=0 -flags +ildct+ilme -x264opts tff=1",
                             MotionPlan::FIELDS};

const std::string& Folder() {
  static const std::string folder = [] {
    const char* chosen = std::getenv("VINTREL_BENCH_DIR");
    std::filesystem::path base = chosen ? chosen : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                                              : std::filesystem::temp_directory_path();
    std::string path = (base / "vintrel-import-bench").string();
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

std::string ClipFilter(const ClipKind& kind) {
  SourcePicture source;
  source.width = 1920;
  source.height = 1080;
  return BuildVideoFilter(source, PlacePicture(source, ImportAspect::AUTO, false), kind.plan,
                          kind.plan == MotionPlan::FIELDS);
}

std::string Clip(const ClipKind& kind) {
  std::string path = Folder() + "/" + kind.name;
  if (!std::filesystem::exists(path)) {
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=" +
                          std::to_string(kind.rate) + " -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                          std::to_string(CLIP_SECONDS) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p " +
                          kind.coding + " -c:a aac -ac 2 '" + path + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot make %s\n", path.c_str());
  }
  return path;
}

void ReportFrames(benchmark::State& state) {
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * CLIP_FRAMES, benchmark::Counter::kIsRate);
}

void ImportVintrel(benchmark::State& state, const ClipKind& kind) {
  COpenCards cards;
  CLinuxFiles files(cards);
  CVideoImporter importer(files);
  std::string clip = Clip(kind), output = Folder() + "/vintrel.dv";
  for (auto _ : state) {
    if (importer.Import(clip, output, VideoImportOptions(), nullptr) != 0) state.SkipWithError("import failed");
  }
  ReportFrames(state);
}

void ImportFfmpegCli(benchmark::State& state, const ClipKind& kind) {
  std::string command = "ffmpeg -nostdin -v error -y -i '" + Clip(kind) + "' -vf '" + ClipFilter(kind) +
                        "' -flags +ildct -target pal-dv '" + Folder() + "/ffmpeg.dv'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.SetLabel(command);
  ReportFrames(state);
}

void BM_ImportVintrel(benchmark::State& state) { ImportVintrel(state, PROGRESSIVE); }
void BM_ImportFfmpegCli(benchmark::State& state) { ImportFfmpegCli(state, PROGRESSIVE); }
void BM_ImportInterlacedVintrel(benchmark::State& state) { ImportVintrel(state, INTERLACED); }
void BM_ImportInterlacedFfmpegCli(benchmark::State& state) { ImportFfmpegCli(state, INTERLACED); }
BENCHMARK(BM_ImportVintrel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportFfmpegCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportInterlacedVintrel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportInterlacedFfmpegCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}  // namespace
