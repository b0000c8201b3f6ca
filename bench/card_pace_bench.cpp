// Writes at the card's own pace: a clip and the clock written onto the emulated card (a loop device
// over the file tests/emulated serves at 20 MB/s, inside the desktop stack), each beside the card's
// own time (the bytes the card took / its rate). Counters:
//   card_s          the card's own time for what it took
//   total_per_card  the operation's whole time / card_s (target: at most 1.05)
//   progress_error  the largest gap between the progress shown and the bytes the card had taken, in
//                   percent of the operation's bytes (target: at most 5)
//   abort_s         (the Abort runs) time from Abort to the end of the operation (target: at most 1.5)
// Root only (a loop device and a FUSE mount); one iteration each, since the clock alone takes 45 s:
//   sudo build/bench/card_pace_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "BenchHost.h"
#include "card/CDisk.h"
#include "ops/CCardSession.h"
#include "ops/ClipWriting.h"
#include "ops/ClockTransfer.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CLinuxFiles.h"
#include "support/CommandOutput.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr double RATE = 20e6;           // bytes per second, a typical SD card
constexpr int CLIP_FRAMES = 750;        // 30 s of video, 108 MB
constexpr int CARD_MIB = 1024;
const std::string STACK = VINTREL_SOURCE_DIR "/tests/desktop/desktop-stack.sh";
const std::string EMULATOR = VINTREL_BINARY_DIR "/bin/vintrel_emulated_card";

// The desktop stack with the emulated card, for the whole program.
class CEmulatedCard {
public:
  CEmulatedCard() {
    char folder[] = "/tmp/vintrel-pace-bench-XXXXXX";
    if (!::mkdtemp(folder)) return;
    m_Dir = folder;
    std::filesystem::permissions(m_Dir, std::filesystem::perms(0755));  // the daemons' own users reach it
    std::string output = Capture("bash " + STACK + " start " + m_Dir + " " + std::to_string(CARD_MIB) + " emulated " +
                                 EMULATOR + " rate=" + std::to_string(static_cast<long long>(RATE)))
                             .output;
    m_Device = ValueOf(output, "DEVICE=");
    m_Control = ValueOf(output, "CONTROL=");
    // The disk service of the stack is what makes the loop device a card reader.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ValueOf(output, "BUS=").c_str(), 1);
    if (m_Device.empty() || m_Control.empty()) std::fprintf(stderr, "the emulated card did not start:\n%s\n", output.c_str());
  }
  ~CEmulatedCard() {
    if (m_Dir.empty()) return;
    Capture("bash " + STACK + " stop " + m_Dir);
    std::filesystem::remove_all(m_Dir);
  }
  bool Ready() const { return !m_Device.empty() && !m_Control.empty(); }
  const std::string& Device() const { return m_Device; }
  const std::string& Folder() const { return m_Dir; }
  // What the card has taken since the last Reset.
  std::uint64_t Written() const { return EmulatedCardFigure(m_Control, "written"); }
  void Reset() const { std::ofstream(m_Control) << "reset\n"; }

private:
  std::string m_Dir, m_Device, m_Control;
};

CEmulatedCard& Card() {
  static CEmulatedCard card;
  return card;
}

// Answers Yes, samples the progress against the card, and presses Abort when told to.
class CPacedHost : public CQuietHost {
public:
  std::uint32_t m_StepBytes = 0;
  std::uint64_t m_TotalBytes = 0;
  double m_WorstGap = 0;  // bytes
  double m_AbortAfter = -1;  // seconds after the start; -1 never
  Clock::time_point m_Start, m_Aborted, m_Sampled;
  CCardSession* m_Session = nullptr;

  int ShowMessageBox(int, MsgKind, const std::string&, const std::string&) override { return ID_YES; }
  bool PickFile(FileDialog, std::string& path) override {
    path = m_File;
    return true;
  }
  void SetProgressPosition(std::uint32_t position) override {
    auto now = Clock::now();
    if (now - m_Sampled < std::chrono::milliseconds(100)) return;
    m_Sampled = now;
    double shown = static_cast<double>(position) * m_StepBytes;
    double taken = static_cast<double>(Card().Written());
    m_WorstGap = std::max(m_WorstGap, std::abs(shown - taken));
  }
  // The click comes at m_AbortAfter, whatever the operation is doing then; it is seen at the first
  // pump after it, as the window's Abort button and the CLI's Ctrl-C are.
  void ProcessEvents() override {
    if (m_AbortAfter < 0 || m_Aborted != Clock::time_point{}) return;
    auto click = m_Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_AbortAfter));
    if (Clock::now() < click) return;
    m_Aborted = click;
    m_Session->RequestAbort();
  }
  int GetSelectedSlot() override { return 1; }

  std::string m_File;
};

std::string MakeClip(const std::string& folder) {
  std::string clip = folder + "/clip.dv";
  if (!std::filesystem::exists(clip)) {
    Capture("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i anullsrc=r=48000:cl=stereo -frames:v " +
        std::to_string(CLIP_FRAMES) + " -target pal-dv " + clip);
  }
  return clip;
}

std::string MakeClockFile(const std::string& folder) {
  std::string clock = folder + "/clock.clk";
  if (!std::filesystem::exists(clock)) {
    std::ofstream(clock, std::ios::binary).close();
    std::filesystem::resize_file(clock, static_cast<std::uintmax_t>(CLOCK_FILE_SIZE));
  }
  return clock;
}

// One operation on a freshly formatted card, with the counters of its run.
void Measure(benchmark::State& state, std::uint32_t stepBytes, double abortAfter,
             const std::function<void(CCardSession&, CPacedHost&)>& operation) {
  CEmulatedCard& card = Card();
  if (!card.Ready()) {
    state.SkipWithError("the emulated card is not available (root, FUSE and loop devices are needed)");
    return;
  }
  for (auto _ : state) {
    CPacedHost host;
    host.m_StepBytes = stepBytes;
    host.m_AbortAfter = abortAfter;
    CLinuxDriveAccess drives;
    drives.SetImage(1, card.Device());
    drives.SetImagesOnly(true);
    COpenCards cards;
    CLinuxFiles files(cards);
    drives.SetOpenCards(cards);
    CServices services(files);
    CCardSession session(host, &drives, services);
    drives.SetMessages(session.Messages());
    host.m_Session = &session;
    if (session.m_Disk.Open(0) != OPEN_OK) {
      state.SkipWithError("the emulated card does not open");
      break;
    }
    session.m_Disk.Format();
    session.m_Disk.WriteFAT();
    card.Reset();
    host.m_Start = host.m_Sampled = Clock::now();
    operation(session, host);
    auto end = Clock::now();
    double taken = static_cast<double>(card.Written());
    double total = std::chrono::duration<double>(end - host.m_Start).count();
    state.SetIterationTime(total);
    state.counters["card_s"] = taken / RATE;
    state.counters["total_per_card"] = total / (taken / RATE);
    state.counters["progress_error"] = 100.0 * host.m_WorstGap / std::max(taken, 1.0);
    if (abortAfter >= 0) state.counters["abort_s"] = std::chrono::duration<double>(end - host.m_Aborted).count();
  }
}

void WriteClip(CCardSession& session, CPacedHost& host) {
  std::string clip = MakeClip(Card().Folder());
  session.m_ClipPath = clip;
  if (session.m_Clip.Open(clip, true) != 0) return;
  host.m_Start = host.m_Sampled = Clock::now();
  OnWriteClip(session);
}

void WriteClock(CCardSession& session, CPacedHost& host) {
  host.m_File = MakeClockFile(Card().Folder());
  OnWriteClockFromFile(session);
}

void BM_ClipWrite(benchmark::State& state) { Measure(state, CLUSTER_SIZE, -1, WriteClip); }
void BM_ClipWriteAbort(benchmark::State& state) { Measure(state, CLUSTER_SIZE, 2.0, WriteClip); }
void BM_ClockWrite(benchmark::State& state) { Measure(state, CLOCK_RECORD_SIZE, -1, WriteClock); }
void BM_ClockWriteAbort(benchmark::State& state) { Measure(state, CLOCK_RECORD_SIZE, 3.0, WriteClock); }
}  // namespace

BENCHMARK(BM_ClipWrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ClipWriteAbort)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ClockWrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ClockWriteAbort)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
