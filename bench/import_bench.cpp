// Video import speed: a 1080p H.264 + AAC clip converted to PAL DV by the media layer, beside the ffmpeg
// command line doing the same conversion of the same file on the same cores. The command is
//
//   ffmpeg -nostdin -v error -y -i clip.mp4 -vf "fps=25:start_time=0,scale=720:576:out_color_matrix=bt601:
//     out_range=tv,pad=720:576:0:0:black,setsar=64/45,format=yuv420p" -c:v dvvideo -c:a pcm_s16le -ar 48000
//     -ac 2 -f dv out.dv
//
// (one line; the filter text is the one the import builds for this clip; BM_ImportFfmpegCli prints the
// command it ran as its label), and both write byte-identical files. The clip is made once: 10 s of ffmpeg's testsrc2 at 1920 x 1080, 25
// frames a second, x264 "veryfast", with a 48 kHz stereo AAC tone. Clip and outputs live in
// $VINTREL_BENCH_DIR, else in /dev/shm where there is one: the import syncs its file before renaming
// it and ffmpeg does not, and a shared disk's write-back speed would otherwise decide both figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/CVideoFilter.h"
#include "media/CVideoImporter.h"
#include "media/PictureGeometry.h"

namespace {
constexpr int CLIP_SECONDS = 10;
constexpr int CLIP_FRAMES = CLIP_SECONDS * 25;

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

std::string ClipFilter() {
  SourcePicture source;
  source.width = 1920;
  source.height = 1080;
  return BuildVideoFilter(source, PlacePicture(source, ImportAspect::AUTO, false), false);
}

const std::string& Clip() {
  static const std::string clip = [] {
    std::string path = Folder() + "/clip.mp4";
    if (!std::filesystem::exists(path)) {
      std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                            "sine=frequency=440:sample_rate=48000 -t " + std::to_string(CLIP_SECONDS) +
                            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 '" + path + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot make %s\n", path.c_str());
    }
    return path;
  }();
  return clip;
}

void ReportFrames(benchmark::State& state) {
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * CLIP_FRAMES, benchmark::Counter::kIsRate);
}

void BM_ImportVintrel(benchmark::State& state) {
  CVideoImporter importer;
  std::string output = Folder() + "/vintrel.dv";
  for (auto _ : state) {
    if (importer.Import(Clip(), output, VideoImportOptions(), nullptr) != 0) state.SkipWithError("import failed");
  }
  ReportFrames(state);
}
BENCHMARK(BM_ImportVintrel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ImportFfmpegCli(benchmark::State& state) {
  std::string command = "ffmpeg -nostdin -v error -y -i '" + Clip() + "' -vf '" + ClipFilter() +
                        "' -c:v dvvideo -c:a pcm_s16le -ar 48000 -ac 2 -f dv '" + Folder() + "/ffmpeg.dv'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.SetLabel(command);
  ReportFrames(state);
}
BENCHMARK(BM_ImportFfmpegCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}  // namespace
