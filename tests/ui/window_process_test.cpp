// The real window program under a private X server: how soon its window is on screen, how soon closing
// it ends the process, a start right after a close, and its single-copy lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "support/TempDir.h"
#include "XvfbSession.h"

namespace fs = std::filesystem;

namespace {
const std::string BIN = std::string(VINTREL_BINARY_DIR) + "/bin/";

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A window that has painted shows many colours; a mapped window not yet painted shows at most its
// background fill over the black root.
bool HasPainted(const std::vector<std::uint32_t>& pixels) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < pixels.size() && colours.size() < 8; i += 97) colours.insert(pixels[i]);
  return colours.size() >= 8;
}

class WindowProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists(BIN + "vintrel") || !fs::exists(BIN + "vintrel-cli")) GTEST_SKIP() << "vintrel is not built";
    if (!m_X.Start()) GTEST_SKIP() << "Xvfb is not available";
    // A copy of its own, so that its settings file (beside it) is this test's.
    fs::copy_file(BIN + "vintrel", m_Program);
    fs::create_directory(m_Runtime);
    ::chmod(m_Runtime.c_str(), 0700);
    WriteWholeFile(m_Dir.File("vintrel.ini"), "[Cards]\nImage1=" + m_Card + "\n");
    ASSERT_EQ(RunCommand("truncate -s 1G " + Quote(m_Card)), 0);
  }

  // prefix: a program that runs the window (strace), or none.
  bool StartWindow(CChildProcess& program, std::vector<std::string> prefix = {}) {
    prefix.push_back(m_Program);
    return program.Start(prefix, {{"DISPLAY", m_X.Display()},
                                       {"QT_QPA_PLATFORM", "xcb"},
                                       {"XDG_RUNTIME_DIR", m_Runtime},
                                       {"XDG_DATA_HOME", m_Dir.File("data")},
                                       {"WAYLAND_DISPLAY", ""}});
  }
  // The program's window once it is viewable; 0 after milliseconds without one. pid -1: a window of
  // any process (the program runs under another one).
  xcb_window_t WaitForWindow(CChildProcess& program, int milliseconds, pid_t pid = 0) {
    TestClock::time_point start = TestClock::now();
    while (MillisecondsSince(start) < milliseconds && program.Running()) {
      if (xcb_window_t window = m_X.FindWindow(pid == 0 ? program.Pid() : pid)) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }
  // Nine slots with clips, so the first discovery has nine thumbnails to read.
  void FillCard() {
    std::string clip = m_Dir.File("Clip.dv");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                         "sine=frequency=440:sample_rate=48000 -t 0.2 -ac 2 -c:v dvvideo -pix_fmt yuv420p "
                         "-c:a pcm_s16le -ar 48000 -f dv " + Quote(clip)),
              0);
    std::string cli = BIN + "vintrel-cli --image " + Quote(m_Card) + " --settings " +
                      Quote(m_Dir.File("cli.ini")) + " --yes ";
    std::string log = " >>" + Quote(m_Dir.File("cli.txt")) + " 2>&1";
    ASSERT_EQ(RunCommand(cli + "format" + log), 0) << ReadWholeFile(m_Dir.File("cli.txt"));
    for (int slot = 0; slot < 9; ++slot) {
      ASSERT_EQ(RunCommand(cli + "write-clip " + std::to_string(slot) + " " + Quote(clip) + log), 0)
          << ReadWholeFile(m_Dir.File("cli.txt"));
    }
  }

  CTempDir m_Dir;
  CXvfbSession m_X;
  std::string m_Program = m_Dir.File("vintrel");
  std::string m_Runtime = m_Dir.File("run");
  std::string m_Card = m_Dir.File("card.img");
};

// What the screen showed during a start: when the window's first painted picture appeared, and when
// its picture stopped changing (thumbnails and clock preview filled), in milliseconds since the start.
struct StartUp {
  xcb_window_t window = 0;
  double paintedMs = -1, settledMs = -1;
  std::vector<std::uint32_t> settled;
};

StartUp WatchStartUp(CXvfbSession& x, CChildProcess& program, TestClock::time_point start) {
  constexpr double QUIET_MS = 1000, LIMIT_MS = 15000;
  StartUp seen;
  TestClock::time_point lastChange = start;
  std::vector<std::uint32_t> pixels;
  while (MillisecondsSince(start) < LIMIT_MS && program.Running()) {
    if (seen.window == 0) seen.window = x.FindWindow(program.Pid());
    if (seen.window != 0 && x.ReadPixels(seen.window, pixels)) {
      if (seen.paintedMs < 0 && HasPainted(pixels)) seen.paintedMs = MillisecondsSince(start);
      if (seen.paintedMs >= 0 && pixels != seen.settled) {
        seen.settled = pixels;
        seen.settledMs = MillisecondsSince(start);
        lastChange = TestClock::now();
      }
      if (seen.paintedMs >= 0 && MillisecondsSince(lastChange) > QUIET_MS) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return seen;
}

TEST_F(WindowProcessTest, ClosingEndsTheProgramAtOnceAndAStartRightAfterShowsTheWindow) {
  FillCard();
  auto current = std::make_unique<CChildProcess>();
  TestClock::time_point start = TestClock::now();
  ASSERT_TRUE(StartWindow(*current));
  for (int round = 0; round < 3; ++round) {
    StartUp seen = WatchStartUp(m_X, *current, start);
    ASSERT_GE(seen.paintedMs, 0) << "no window (start " << round << ")";
    std::printf("start %d: window on screen after %.0f ms; nine thumbnails and the clock preview after %.0f ms\n",
                round, seen.paintedMs, seen.settledMs);

    TestClock::time_point closing = TestClock::now();
    m_X.Close(seen.window);
    // The moment the window has gone from the screen, the user starts the program again.
    while (m_X.FindWindow(current->Pid()) != 0 && MillisecondsSince(closing) < 5000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto next = std::make_unique<CChildProcess>();
    start = TestClock::now();
    if (round < 2) {
      ASSERT_TRUE(StartWindow(*next));
    }
    ASSERT_TRUE(current->WaitForExit(5000)) << "closing the window did not end the program";
    double closeMs = MillisecondsSince(closing);
    std::printf("close %d: the program ended %.0f ms after the close%s\n", round, closeMs,
                round == 0 ? " (writing the layout)" : "");
    // The first close writes the layout, and a busy disk may hold up that write; the later ones
    // write nothing, as nothing changed. The time is printed, not held to a figure a loaded machine
    // misses: the bound catches closes that take seconds, as they did while every key was synced.
    if (round > 0) {
      EXPECT_LT(closeMs, 2000.0);
    }
    EXPECT_TRUE(WIFEXITED(current->Status()) && WEXITSTATUS(current->Status()) == 0);
    current = std::move(next);
  }
  // The settings were written before the lock let the next copy in.
  EXPECT_NE(ReadWholeFile(m_Dir.File("vintrel.ini")).find("Maximized=0"), std::string::npos);
}

TEST_F(WindowProcessTest, ALockFileThatCannotBeOpenedIsNoRunningCopy) {
  const std::string lock = m_Runtime + "/Qiv_Vintrel";
  const std::string elsewhere = m_Dir.File("elsewhere");
  struct Case {
    const char* why;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a symlink planted in its place", [&] { fs::create_symlink(elsewhere, lock); }},
      {"a folder in its place", [&] { fs::create_directory(lock); }},
  };
  for (const Case& entry : cases) {
    fs::remove_all(lock);
    entry.plant();
    CChildProcess program;
    ASSERT_TRUE(StartWindow(program));
    xcb_window_t window = WaitForWindow(program, 10000);
    EXPECT_NE(window, 0u) << entry.why << ": the program ended without a window";
    EXPECT_FALSE(fs::exists(elsewhere)) << entry.why << ": the lock followed the symlink";
    if (window != 0) m_X.Close(window);
    EXPECT_TRUE(program.WaitForExit(5000)) << entry.why;
  }
}

TEST_F(WindowProcessTest, ClosingWritesTheLayoutWithoutASingleDiskSync) {
  if (RunCommand("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string trace = m_Dir.File("syncs.txt");
  CChildProcess program;
  ASSERT_TRUE(StartWindow(program, {"strace", "-f", "-qq", "-y", "-e", "trace=fsync,fdatasync,syncfs,sync,sync_file_range",
                                    "-o", trace}));
  xcb_window_t window = WaitForWindow(program, 20000, -1);
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The settings file holds no layout yet: this close writes all six keys.
  m_X.Close(window);
  ASSERT_TRUE(program.WaitForExit(10000));
  const std::string settings = ReadWholeFile(m_Dir.File("vintrel.ini"));
  ASSERT_NE(settings.find("Maximized=0"), std::string::npos) << settings;
  // Every sync the program made of a file in the settings folder.
  std::string syncs;
  std::istringstream lines(ReadWholeFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(m_Dir.Path().string()) != std::string::npos) syncs += line + "\n";
  }
  EXPECT_EQ(syncs, "");
}
}  // namespace
