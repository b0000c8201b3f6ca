/*
 * Checks which font the windows get, first in this process and then under font installations made
 * up for the test. For the second part FontFolder asks fc-list where two font families lie, and
 * each case writes a fontconfig file that names only some of those folders. The probe program then
 * runs as a child process with that file, and the one line it prints is compared. A child is
 * needed because fontconfig loads its setup once per process.
 */
#include <QFontInfo>
#include <cstdio>

#include "support/TempDir.h"
#include "ui/MainWinLayout.h"
#include "UiFixture.h"
#include "support/TestFiles.h"

namespace {
// Keeps a path or family name with blanks, such as DejaVu Sans, one word for the shell.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The folder that holds the files of a font family ("" when it is not installed).
std::string FontFolder(const std::string& family) {
  std::string command = "fc-list -f '%{file}\\n' " + Quote(family) + " 2>/dev/null | head -n 1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[4096] = {};
  bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string file = read ? std::string(line) : std::string();
  // Cuts the file name off: /fonts/a/B.ttf gives /fonts/a. No output from fc-list leaves the
  // string empty, which the caller takes as not installed.
  return file.empty() ? std::string() : file.substr(0, file.rfind('/'));
}

TEST(DialogFontTest, EveryWindowGetsAProportionalSansSerifAtEightPoints) {
  // Qt needs an application object before the first widget is made.
  TestApplication();
  CTestFiles files;
  CServices services(files.files);
  CMainWin window(nullptr, services);
  QFontInfo info(window.font());
  EXPECT_FALSE(info.fixedPitch()) << info.family().toStdString();
  EXPECT_TRUE(DIALOG_FONT_FAMILIES.contains(info.family())) << info.family().toStdString();
  EXPECT_EQ(window.font().pointSize(), 8);
}

// A machine with only some fonts installed, played by a fontconfig setup that knows only their
// folders: the dialog font must not fall on a monospaced face.
TEST(DialogFontTest, WithOnlyTheFontsOfTheSetupScriptTheFaceIsNamedAndProportional) {
  const std::string dejavu = FontFolder("DejaVu Sans"), liberation = FontFolder("Liberation Sans");
  if (dejavu.empty() || liberation.empty()) GTEST_SKIP() << "run scripts/setup.sh for the fonts";
  const struct {
    const char* why;
    std::vector<std::string> folders;
    const char* expected;
  } cases[] = {
      {"the Liberation fonts alone (fontconfig's own choice is Liberation Mono)", {liberation},
       "Liberation Sans proportional"},
      {"what scripts/setup.sh installs", {dejavu, liberation}, "DejaVu Sans proportional"},
  };
  for (const auto& entry : cases) {
    CTempDir dir;
    std::string config = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const std::string& folder : entry.folders) config += "  <dir>" + folder + "</dir>\n";
    // A cache inside the temporary folder keeps the run out of the user's own font cache.
    config += "  <cachedir>" + dir.File("cache") + "</cachedir>\n";
    config += "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    WriteWholeFile(dir.File("fonts.conf"), config);
    std::string probe = std::string(VINTREL_BINARY_DIR) + "/tests/vintrel_font_probe";
    // The variables are set in front of the command, so they hold for the child only and this
    // process keeps its fonts.
    ASSERT_EQ(RunCommand("FONTCONFIG_FILE=" + Quote(dir.File("fonts.conf")) + " QT_QPA_PLATFORM=offscreen " +
                         Quote(probe) + " >" + Quote(dir.File("out.txt")) + " 2>/dev/null"),
              0);
    EXPECT_EQ(ReadWholeFile(dir.File("out.txt")), std::string(entry.expected) + "\n") << entry.why;
  }
}
}  // namespace
