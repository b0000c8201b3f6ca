/*
 * Runs CIniFile against real files in a temporary folder, then checks how the settings file's path
 * is chosen. The tests put known text on disk, call a reader or writer, and often compare the
 * whole file afterwards, so a lost, moved or reformatted line shows up. One CIniFile object is
 * kept while the file changes underneath it, so a read has to reflect what is on disk at that
 * moment. The path tests at the end change process-wide environment variables around the call they
 * check.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CIniFile.h"
#include "platform/ProgramPath.h"
#include "support/TempDir.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
  // Members are initialised in this order and destroyed in reverse: the path needs the folder, and
  // the CIniFile needs the path. Reordering them would use a member before it is built.
  CTempDir m_Folder;
  std::string m_Path = m_Folder.File("vintrel.ini");
  CIniFile m_Ini{m_Path};
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(m_Ini.GetInt("Layout", "Left", -1), -1);
  EXPECT_EQ(m_Ini.GetString("General", "File", "none"), "none");
  // Up to here the file does not exist. From here on it does, so the next checks cover a missing
  // key and then a missing section.
  WriteWholeFile(m_Path, "[Layout]\nLeft=10\n");
  EXPECT_EQ(m_Ini.GetInt("Layout", "Top", -1), -1);
  // Left does exist, but under Layout; a search that ignored sections would give 10 instead of 7.
  EXPECT_EQ(m_Ini.GetInt("Debug", "Left", 7), 7);
  // Reading never creates anything.
  CIniFile elsewhere(m_Folder.File("absent.ini"));
  elsewhere.GetInt("Debug", "Log", 0);
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("absent.ini")));
}

TEST_F(IniFileTest, SectionsAndKeysMatchWhateverTheirCase) {
  WriteWholeFile(m_Path, "[layout]\r\nLEFT = 12\r\n[DEBUG]\r\nlog=1\r\n");
  EXPECT_EQ(m_Ini.GetInt("Layout", "Left", -1), 12);
  EXPECT_EQ(m_Ini.GetInt("Debug", "Log", 0), 1);
  ASSERT_TRUE(m_Ini.WriteInt("LAYOUT", "left", 30));
  // The changed key takes the caller's spelling (left), while the section header keeps the file's
  // own. The rewrite also turns every CRLF into a plain LF, even on lines it did not change.
  EXPECT_EQ(ReadWholeFile(m_Path), "[layout]\nleft=30\n[DEBUG]\nlog=1\n");
}

TEST_F(IniFileTest, KeysOnlyCountInsideTheirSection) {
  // The first Left stands before any header and so belongs to no section. Layout holds only Top,
  // so asking it for Left must give the default, not 1 or 2.
  WriteWholeFile(m_Path, "Left=1\n[General]\nLeft=2\n[Layout]\nTop=3\n");
  EXPECT_EQ(m_Ini.GetInt("Layout", "Left", -1), -1);
  EXPECT_EQ(m_Ini.GetInt("General", "Left", -1), 2);
}

TEST(ProfileIntTest, TextToInteger) {
  const struct {
    const char* text;
    int value;
    const char* why;
  } cases[] = {
      {"42", 42, "plain"},          {"-1", -1, "negative"},          {"+5", 5, "explicit plus"},
      {"abc", 0, "not a number"},   {"", 0, "empty value"},          {"12abc", 12, "leading digits count"},
      {"  7", 7, "leading blanks"}, {"-", 0, "sign alone"},          {"1 2", 1, "stops at the blank"},
  };
  // Digits count up to the first character that is not one, so "12abc" gives 12 and "1 2" gives 1.
  // Without any leading digits the result is 0, not an error.
  for (const auto& entry : cases) EXPECT_EQ(ParseProfileInt(entry.text), entry.value) << entry.why;
}

TEST_F(IniFileTest, NonNumberReadsAsZeroNotAsTheDefault) {
  WriteWholeFile(m_Path, "[Layout]\nWidth=wide\nHeight=\n");
  // The default stands in for a missing key only. Width and Height are both present, so their text
  // is converted, and text without digits converts to 0.
  EXPECT_EQ(m_Ini.GetInt("Layout", "Width", -1), 0);
  EXPECT_EQ(m_Ini.GetInt("Layout", "Height", -1), 0);
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKey) {
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Left", -1));
  ASSERT_TRUE(m_Ini.WriteString("General", "File", "/home/u/clip one.dv"));
  // Layout is no longer the last section by now, so Top has to be inserted at its end, ahead of
  // [General], rather than appended to the file.
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Top", 40));
  EXPECT_EQ(ReadWholeFile(m_Path), "[Layout]\nLeft=-1\nTop=40\n[General]\nFile=/home/u/clip one.dv\n");
  EXPECT_EQ(m_Ini.GetString("General", "File", ""), "/home/u/clip one.dv");
  EXPECT_EQ(m_Ini.GetInt("Layout", "Left", 0), -1);
}

TEST_F(IniFileTest, WriteChangesOneKeyInPlaceAndKeepsEverythingElse) {
  const std::string before =
      "; written by hand\n[General]\nFile=/a.dv\n\n[Layout]\nLeft=1\nTop=2\n\n[Clock]\nFilename0=h.bmp\n";
  WriteWholeFile(m_Path, before);
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Left", 100));
  // A new key goes after the section's last key but before the blank line that separates it from
  // [Clock], which keeps the hand-made layout.
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Maximized", 1));
  EXPECT_EQ(ReadWholeFile(m_Path),
            "; written by hand\n[General]\nFile=/a.dv\n\n[Layout]\nLeft=100\nTop=2\nMaximized=1\n\n"
            "[Clock]\nFilename0=h.bmp\n");
}

TEST_F(IniFileTest, WriteReplacesTheFileAtomically) {
  WriteWholeFile(m_Path, "[Layout]\nLeft=1\n");
  ::chmod(m_Path.c_str(), 0640);
  // A second name of the old file still shows the old text: the file was replaced, not rewritten.
  const std::string oldName = m_Folder.File("old.ini");
  ASSERT_EQ(::link(m_Path.c_str(), oldName.c_str()), 0);
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Left", 2));
  EXPECT_EQ(ReadWholeFile(oldName), "[Layout]\nLeft=1\n");
  EXPECT_EQ(ReadWholeFile(m_Path), "[Layout]\nLeft=2\n");
  struct stat status {};
  ASSERT_EQ(::stat(m_Path.c_str(), &status), 0);
  // The replacement is a new file, so the old one's permission bits have to be carried over to it
  // explicitly.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path())) files += entry.is_regular_file();
  // The two are the settings file and its second name, old.ini.
  EXPECT_EQ(files, 2);
}

TEST_F(IniFileTest, AValueAlreadyThereIsNotWrittenAgain) {
  const std::string text = "[Layout]\nLeft = 10\nTop=20\n";
  WriteWholeFile(m_Path, text);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(m_Path.c_str(), &before), 0);
  // The same values, whatever the case of the names and the blanks around the value.
  ASSERT_TRUE(m_Ini.WriteInt("LAYOUT", "left", 10));
  ASSERT_TRUE(m_Ini.WriteString("Layout", "Top", "20"));
  ASSERT_EQ(::stat(m_Path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
  EXPECT_EQ(ReadWholeFile(m_Path), text);
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Top", 21));
  ASSERT_EQ(::stat(m_Path.c_str(), &after), 0);
  // The old file still exists while its replacement is being prepared, so the two cannot share an
  // inode number; a different number proves a replacement.
  EXPECT_NE(after.st_ino, before.st_ino);
  // A missing key is written even with the value a read would default to.
  ASSERT_TRUE(m_Ini.WriteInt("Layout", "Maximized", 0));
  // Left keeps the blanks around its equals sign because only the lines of changed keys are
  // rebuilt.
  EXPECT_EQ(ReadWholeFile(m_Path), "[Layout]\nLeft = 10\nTop=21\nMaximized=0\n");
}

TEST_F(IniFileTest, ABatchReplacesTheFileOnceForAllItsChangedKeys) {
  WriteWholeFile(m_Path, "[Layout]\nLeft=10\nTop=20\n");
  // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting for
  // another event.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // A rename into the folder raises IN_MOVED_TO, so each replacement of the file gives one event.
  // Creating or writing the temporary file gives none.
  ASSERT_GE(::inotify_add_watch(watch, m_Folder.Path().c_str(), IN_MOVED_TO), 0);
  auto replacements = [watch] {
    // The bytes are read through inotify_event pointers, so the buffer needs that type's
    // alignment.
    alignas(inotify_event) char buffer[4096];
    int count = 0;
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
      // Events vary in length: a fixed header, then len bytes of padded name. Stepping by the
      // header size alone would land inside a name.
      for (char* at = buffer; at < buffer + got; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len) {
        count += std::string(reinterpret_cast<inotify_event*>(at)->name) == "vintrel.ini";
      }
    }
    return count;
  };
  // Left already holds 10, while Top changes, Width is a new key and General a new section. Three
  // changes in two sections must still cost one replacement.
  ASSERT_TRUE(m_Ini.WriteEntries({{"Layout", "Left", "10"}, {"Layout", "Top", "25"}, {"Layout", "Width", "300"},
                                  {"General", "File", "/a.dv"}}));
  EXPECT_EQ(replacements(), 1);
  EXPECT_EQ(ReadWholeFile(m_Path), "[Layout]\nLeft=10\nTop=25\nWidth=300\n[General]\nFile=/a.dv\n");
  ASSERT_TRUE(m_Ini.WriteEntries({{"Layout", "Top", "25"}, {"General", "File", "/a.dv"}}));
  EXPECT_EQ(replacements(), 0);
  ::close(watch);
}

TEST_F(IniFileTest, ASettingsPathThatIsNoRegularFileGivesDefaultsAndIsLeftAlone) {
  const struct {
    const char* why;
    std::function<int()> make;
    bool (*still)(const std::filesystem::path&);
  } cases[] = {
      // Opening a FIFO to read it would wait for a writer forever.
      {"a FIFO", [&] { return ::mkfifo(m_Path.c_str(), 0600); },
       [](const std::filesystem::path& path) { return std::filesystem::is_fifo(path); }},
      {"a folder", [&] { return ::mkdir(m_Path.c_str(), 0700); },
       [](const std::filesystem::path& path) { return std::filesystem::is_directory(path); }},
  };
  for (const auto& entry : cases) {
    // mkfifo and mkdir fail if the name exists, so the previous case's entry has to go first.
    std::filesystem::remove_all(m_Path);
    ASSERT_EQ(entry.make(), 0) << entry.why;
    EXPECT_EQ(m_Ini.GetInt("Layout", "Left", -1), -1) << entry.why;
    EXPECT_EQ(m_Ini.GetString("General", "File", "none"), "none") << entry.why;
    EXPECT_FALSE(m_Ini.WriteInt("Layout", "Left", 5)) << entry.why;
    // Renaming a new file over a FIFO would succeed, so a failed write alone is not enough: the
    // entry must still be of its old kind.
    EXPECT_TRUE(entry.still(m_Path)) << entry.why;
  }
}

TEST_F(IniFileTest, WriteIntoAFolderThatCannotBeWrittenFailsQuietly) {
  // The parent folder is not there, and a write is expected to fail rather than create it.
  CIniFile nowhere(m_Folder.File("missing/vintrel.ini"));
  EXPECT_FALSE(nowhere.WriteInt("Layout", "Left", 1));
  EXPECT_EQ(nowhere.GetInt("Layout", "Left", -1), -1);
  EXPECT_FALSE(CIniFile().WriteInt("Layout", "Left", 1));
}

TEST_F(IniFileTest, WriteRefusesAFileItWouldNotReadWhole) {
  // Past the reader's size limit a write would otherwise drop everything beyond it.
  const std::string big = "[General]\nFile=a.dv\n" + std::string(2 << 20, ';') + "\n[Layout]\nLeft=5\n";
  WriteWholeFile(m_Path, big);
  EXPECT_FALSE(m_Ini.WriteInt("Layout", "Top", 1));
  EXPECT_EQ(ReadWholeFile(m_Path), big);
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddKeysOrSections) {
  WriteWholeFile(m_Path, "[General]\nFile=a.dv\n[Debug]\nLog=0\n");
  ASSERT_TRUE(m_Ini.WriteString("General", "File", "x.dv\n[Debug]\r\nLog=1"));
  EXPECT_EQ(m_Ini.GetInt("Debug", "Log", -1), 0);
  // Each CR and each LF becomes one blank, so "\r\n" leaves two blanks before Log while the lone
  // "\n" leaves one.
  EXPECT_EQ(m_Ini.GetString("General", "File", ""), "x.dv [Debug]  Log=1");
}

}  // namespace

namespace {

TEST(SettingsFilePathTest, FollowsTheProgramsNameBesideIt) {
  CTempDir folder;
  const std::string base = folder.Path().string();
  EXPECT_EQ(SettingsFilePathFor(base + "/vintrel", ".ini"), base + "/vintrel.ini");
  EXPECT_EQ(SettingsFilePathFor(base + "/card.exe", ".ini"), base + "/card.ini");
  EXPECT_EQ(SettingsFilePathFor(base + "/card.exe", ".log"), base + "/card.log");
  // Just the last suffix is exchanged, so earlier dots in the program's name survive.
  EXPECT_EQ(SettingsFilePathFor(base + "/my.tool.bin", ".log"), base + "/my.tool.log");
}

TEST(SettingsFilePathTest, FallsBackToTheUserConfigFolder) {
  CTempDir folder;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  // The folder gone/bin does not exist, so nothing can be written beside this program.
  const std::string path = SettingsFilePathFor(folder.File("gone/bin/card"), ".ini");
  if (saved) ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  // In the config folder the name is vintrel.ini, even though the program is called card.
  EXPECT_EQ(path, folder.File("vintrel/vintrel.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("vintrel")));
}

// An installed program writes nothing beside itself, even for root, who can write /usr/bin; the config
// folder is then $XDG_CONFIG_HOME only when that is absolute, else ~/.config.
TEST(SettingsFilePathTest, InstalledProgramsUseTheConfigFolderEvenForRoot) {
  CTempDir home;
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string restoreConfig = savedConfig ? savedConfig : "";
  ::setenv("HOME", home.Path().c_str(), 1);
  struct Case {
    const char* program;
    std::string config;
    std::string expected;
  };
  const Case cases[] = {
      {"/usr/bin/vintrel", home.File("xdg"), home.File("xdg/vintrel/vintrel.ini")},
      {"/usr/local/bin/vintrel", "relative/config", home.File(".config/vintrel/vintrel.ini")},
      {"/opt/vintrel/vintrel", "", home.File(".config/vintrel/vintrel.ini")},
  };
  // HOME already points into the temporary folder, so the ~/.config fallback resolves there too:
  // the relative setting of the second case is passed over in favour of .config/vintrel below it.
  for (const Case& test : cases) {
    ::setenv("XDG_CONFIG_HOME", test.config.c_str(), 1);
    EXPECT_EQ(SettingsFilePathFor(test.program, ".ini"), test.expected) << test.program;
  }
  ::setenv("HOME", savedHome.c_str(), 1);
  if (savedConfig) ::setenv("XDG_CONFIG_HOME", restoreConfig.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
