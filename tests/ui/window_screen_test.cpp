// The real window under a window manager on small screens at the scale factors of current laptops:
// wherever its saved place lies, it opens wholly on the screen, no larger than the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "support/TempDir.h"
#include "XvfbSession.h"

namespace fs = std::filesystem;

namespace {
const std::string BIN = std::string(VINTREL_BINARY_DIR) + "/bin/";

struct Framed {
  int left = 0, top = 0, width = 0, height = 0;
};

int SettingOf(const std::string& settings, const std::string& key) {
  std::smatch found;
  if (!std::regex_search(settings, found, std::regex("\n" + key + "=(-?[0-9]+)"))) return -1;
  return std::stoi(found[1]);
}

class WindowScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists(BIN + "vintrel")) GTEST_SKIP() << "vintrel is not built";
    if (RunCommand("command -v openbox >/dev/null") != 0) GTEST_SKIP() << "openbox is missing: run scripts/setup.sh";
    fs::copy_file(BIN + "vintrel", m_Program);
    fs::create_directory(m_Runtime);
    ::chmod(m_Runtime.c_str(), 0700);
  }

  // Starts the window at scale on a screen of width x height pixels with these layout settings,
  // and returns its framed rectangle once the window manager has placed it; the window is closed
  // again, so that it saves its place.
  Framed OpenAndClose(int width, int height, const char* scale, const std::string& layout) {
    Framed framed;
    CXvfbSession x;
    if (!x.Start(width, height) || !x.StartWindowManager()) {
      ADD_FAILURE() << "Xvfb or openbox did not start";
      return framed;
    }
    std::string settings = ReadWholeFile(m_Settings);
    std::string kept = settings.substr(0, settings.find("[Layout]"));
    WriteWholeFile(m_Settings, kept + "[Layout]\nLanguage=0\n" + layout);
    CChildProcess program;
    EXPECT_TRUE(program.Start({m_Program}, {{"DISPLAY", x.Display()},
                                            {"QT_QPA_PLATFORM", "xcb"},
                                            {"QT_SCALE_FACTOR", scale},
                                            {"XDG_RUNTIME_DIR", m_Runtime},
                                            {"WAYLAND_DISPLAY", ""}}));
    xcb_window_t window = 0;
    TestClock::time_point start = TestClock::now();
    while (window == 0 && MillisecondsSince(start) < 15000 && program.Running()) {
      window = x.FindManagedWindow(program.Pid());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (window == 0) {
      ADD_FAILURE() << "no window at " << scale << "x";
      return framed;
    }
    // Placed, framed and corrected once the first paint has shown the real frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(x.FramedRectangle(window, framed.left, framed.top, framed.width, framed.height));
    x.Close(window);
    EXPECT_TRUE(program.WaitForExit(10000));
    return framed;
  }

  CTempDir m_Dir;
  std::string m_Program = m_Dir.File("vintrel");
  std::string m_Runtime = m_Dir.File("run");
  std::string m_Settings = m_Dir.File("vintrel.ini");
};

TEST_F(WindowScreenTest, TheWindowOpensWhollyOnSmallScreensAtEveryScaleWhereverItWasSaved) {
  struct Case {
    const char* why;
    int width, height;
    const char* scale;
    std::string layout;
  };
  const Case cases[] = {
      {"never saved, 1600 x 1000 at 2x", 1600, 1000, "2", ""},
      {"the place that 2x saved, at 1x", 1600, 1000, "1", "Left=0\nTop=-188\nWidth=700\nHeight=726\n"},
      {"saved right of and above the screen", 1600, 1000, "1", "Left=1400\nTop=-104\nWidth=700\nHeight=726\n"},
      {"a 2x place, 1280 x 720 at 1.5x", 1280, 720, "1.5", "Left=0\nTop=-188\nWidth=1400\nHeight=1452\n"},
      {"off every screen, 1366 x 768 at 1x", 1366, 768, "1", "Left=5000\nTop=5000\nWidth=700\nHeight=726\n"},
      {"maximised at 2x", 1600, 1000, "2", "Left=-50\nTop=-50\nWidth=3000\nHeight=3000\nMaximized=1\n"},
  };
  for (const Case& entry : cases) {
    Framed framed = OpenAndClose(entry.width, entry.height, entry.scale, entry.layout);
    std::printf("%s: framed window %d x %d at %d, %d\n", entry.why, framed.width, framed.height, framed.left,
                framed.top);
    EXPECT_GT(framed.width, 0) << entry.why;
    EXPECT_GE(framed.left, 0) << entry.why;
    EXPECT_GE(framed.top, 0) << entry.why;
    EXPECT_LE(framed.left + framed.width, entry.width) << entry.why;
    EXPECT_LE(framed.top + framed.height, entry.height) << entry.why;
    // What it saved (unmaximised) opens on this screen again.
    if (entry.layout.find("Maximized=1") != std::string::npos) continue;
    std::string settings = ReadWholeFile(m_Settings);
    double scale = std::stod(entry.scale);
    EXPECT_GE(SettingOf(settings, "Left"), 0) << entry.why << "\n" << settings;
    EXPECT_GE(SettingOf(settings, "Top"), 0) << entry.why << "\n" << settings;
    EXPECT_LE((SettingOf(settings, "Left") + SettingOf(settings, "Width")) * scale, entry.width) << entry.why << "\n" << settings;
    EXPECT_LE((SettingOf(settings, "Top") + SettingOf(settings, "Height")) * scale, entry.height) << entry.why;
  }
}
}  // namespace
