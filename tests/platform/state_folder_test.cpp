// The state folder that keeps the move journals: where it is, and records replaced whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/CStateFolder.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {
// Sets or clears an environment variable for one scope.
class CScopedEnv {
public:
  // Keeps the pointer, not a copy, so the name must outlive the object; the string literals passed
  // here do.
  CScopedEnv(const char* name, std::optional<std::string> value) : m_Name(name) {
    // The old value is copied before setenv runs, since that call may invalidate the pointer
    // getenv returned. A variable that was set but empty is restored as empty, not unset.
    if (const char* old = std::getenv(name)) m_Old = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~CScopedEnv() {
    if (m_Old) ::setenv(m_Name, m_Old->c_str(), 1);
    else ::unsetenv(m_Name);
  }

private:
  const char* m_Name;
  std::optional<std::string> m_Old;
};

TEST(StateFolder, FollowsXdgStateHomeElseHome) {
  struct Case {
    std::optional<std::string> state, home;
    std::string expected;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"/x/state", "/home/u", "/x/state/vintrel", "XDG_STATE_HOME wins"},
      {"relative/state", "/home/u", "/home/u/.local/state/vintrel", "a relative XDG_STATE_HOME is ignored"},
      {std::nullopt, "/home/u", "/home/u/.local/state/vintrel", "unset"},
      {std::nullopt, std::nullopt, "", "no home either: no journals rather than the working folder"},
  };
  for (const Case& item : cases) {
    // Both guards end with the loop body, so each row starts from the process's own environment,
    // not from the row before.
    CScopedEnv state("XDG_STATE_HOME", item.state);
    CScopedEnv home("HOME", item.home);
    EXPECT_EQ(DefaultStateFolder(), item.expected) << item.why;
  }
}

TEST(StateFolder, RecordsAreReplacedWholeInAPrivateFolder) {
  CTempDir temp;
  std::string folder = temp.File("state/vintrel");
  CTestFiles files;
  CStateFolder store(files.files, folder);
  // Listing before the first Save must give an empty list, not a failure.
  EXPECT_TRUE(store.List().empty());
  ASSERT_TRUE(store.Save("a.journal", {1, 2, 3}));
  ASSERT_TRUE(store.Save("a.journal", {4, 5, 6, 7}));
  ASSERT_TRUE(store.Save("b.journal", {8}));
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  std::vector<std::string> names = store.List();
  // Sorted because the comparison is by position and the test does not rely on the order List
  // returns.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"a.journal", "b.journal"})) << "no temporary file is left";

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(store.Load("a.journal", 16, bytes));
  EXPECT_EQ(bytes, std::vector<std::uint8_t>({4, 5, 6, 7}));
  // The record holds 4 bytes and the limit is 2, so Load still succeeds but stops at 3. A caller
  // must compare the size with its limit to notice an oversized record.
  ASSERT_TRUE(store.Load("a.journal", 2, bytes));
  EXPECT_EQ(bytes.size(), 3u) << "one byte past the limit shows an oversized record";

  EXPECT_TRUE(store.Remove("a.journal"));
  EXPECT_TRUE(store.Remove("a.journal")) << "already gone is gone";
  EXPECT_FALSE(store.Load("a.journal", 16, bytes));
  EXPECT_EQ(store.List(), std::vector<std::string>({"b.journal"}));

  // What a killed writer left: an old temporary file goes when the folder is listed, a fresh one
  // (another program's write in progress) stays.
  WriteWholeFile(folder + "/.old.journal.AAAAAA", "x");
  WriteWholeFile(folder + "/.new.journal.BBBBBB", "x");
  // The first entry is the access time, left as it is; the second sets the modification time one
  // hour back. Only that time looks old, so it is what List has to judge by.
  struct timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/.old.journal.AAAAAA").c_str(), old, 0), 0);
  // This call does the clean-up that the next two checks look at, so it must come before them. The
  // fresh temporary file stays on disk but is not listed.
  EXPECT_EQ(store.List(), std::vector<std::string>({"b.journal"}));
  EXPECT_FALSE(std::filesystem::exists(folder + "/.old.journal.AAAAAA"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/.new.journal.BBBBBB"));
}

TEST(StateFolder, RefusesNamesOutsideTheFolderAndWhatIsNotARegularFile) {
  CTempDir temp;
  CTestFiles files;
  CStateFolder store(files.files, temp.File("state"));
  // Besides storing a record, this creates the folder that the link and the directory below are
  // placed in.
  ASSERT_TRUE(store.Save("real.journal", {1}));
  WriteWholeFile(temp.File("elsewhere"), "secret");
  // The target is a readable regular file, so Load can fail only by refusing the link itself.
  ASSERT_EQ(::symlink(temp.File("elsewhere").c_str(), temp.File("state/link.journal").c_str()), 0);
  std::filesystem::create_directory(temp.File("state/folder.journal"));
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(store.Load("link.journal", 16, bytes));
  EXPECT_FALSE(store.Load("folder.journal", 16, bytes));
  EXPECT_FALSE(store.Save("../escape.journal", {1}));
  // Looks where the name would have led, one level above the store, in case Save wrote the file
  // and still returned false.
  EXPECT_FALSE(std::filesystem::exists(temp.File("escape.journal")));
  EXPECT_FALSE(CStateFolder(files.files, "relative/state").Save("x.journal", {1}));
}
}  // namespace
