/*
 * Pits CInstanceLock and ChooseInstanceLockFolder against real processes and real directory
 * entries in temporary folders: a forked child plays the rival copy, and symlinks, FIFOs, folders
 * and foreign files lie where the lock or its folder would go. The table-driven tests clear the
 * path, let a row's lambda set the scene, then call the code under test. The folder choice and the
 * lock are checked as a pair, so an unusable folder shows up as UNAVAILABLE from Acquire. Rows
 * that chown to another user run only as root.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/CInstanceLock.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
// No account with this number has to exist, since chown takes bare ids. It only has to differ from
// the uid the test runs under.
constexpr uid_t OTHER_USER = 12345;
// Compared literally with the chosen path, so it uses the effective uid: a process with euid 1000
// expects "vintrel-1000" under the temporary folder.
const std::string OWN_FOLDER = "vintrel-" + std::to_string(::geteuid());

bool IsRoot() { return ::geteuid() == 0; }

TEST(InstanceLockTest, ACopyInAnotherProcessIsRunningUntilItIsKilledAndAWaitingCopyThenGetsTheLock) {
  CTempDir folder;
  // The pipe orders the two processes: without the child's byte the parent could call Acquire
  // first and win the lock itself.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Built after the fork, so the lock is taken by the child process and ends with it.
    CInstanceLock lock("Qiv_Vintrel", folder.Path().string());
    char result = lock.Acquire() == InstanceLockResult::ACQUIRED ? 'y' : 'n';
    // The child leaves through _exit on every path, so it never runs the parent's destructors or
    // carries on with the remaining tests.
    if (::write(ready[1], &result, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char result = 0;
  ASSERT_EQ(::read(ready[0], &result, 1), 1);
  ASSERT_EQ(result, 'y');
  CInstanceLock second("Qiv_Vintrel", folder.Path().string());
  EXPECT_EQ(second.Acquire(), InstanceLockResult::RUNNING);
  EXPECT_EQ(second.Acquire(30), InstanceLockResult::RUNNING);
  // The lock goes with the process, however it ends; a waiting copy gets it then.
  std::thread killer([child] {
    // Gives the main thread time to enter the waiting Acquire before the child dies. The kill
    // needs its own thread because that Acquire blocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  });
  EXPECT_EQ(second.Acquire(5000), InstanceLockResult::ACQUIRED);
  // Destroying a std::thread that is still joinable would terminate the test program.
  killer.join();
  ::close(ready[0]);
  ::close(ready[1]);
}

// Tells UNAVAILABLE apart from RUNNING: an entry that cannot serve as a lock must not be reported
// as another copy at work.
TEST(InstanceLockTest, PlantedEntriesAreNoRunningCopyAndAreNeverFollowed) {
  CTempDir folder;
  const std::string lock = folder.File("Qiv_Vintrel");
  const std::string target = folder.File("elsewhere/target");
  fs::create_directory(folder.File("elsewhere"));
  const struct {
    const char* why;
    bool needsRoot;
    std::function<void()> plant;
  } cases[] = {
      {"a symlink to a file that does not exist", false, [&] { fs::create_symlink(target, lock); }},
      {"a symlink to a file of ours", false,
       [&] {
         // The known contents make a followed link visible: truncating or writing through it would
         // change "mine".
         WriteWholeFile(target, "mine");
         fs::create_symlink(target, lock);
       }},
      {"a folder", false, [&] { fs::create_directory(lock); }},
      {"a FIFO", false, [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"another user's file", true,
       [&] {
         WriteWholeFile(lock, "");
         ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
         ASSERT_EQ(::chown(lock.c_str(), OTHER_USER, OTHER_USER), 0);
       }},
  };
  for (const auto& entry : cases) {
    if (entry.needsRoot && !IsRoot()) continue;
    // remove_all also clears the folder row, and on a symlink it deletes the link itself, so the
    // target needs its own removal.
    fs::remove_all(lock);
    fs::remove(target);
    entry.plant();
    CInstanceLock instance("Qiv_Vintrel", folder.Path().string());
    EXPECT_EQ(instance.Acquire(), InstanceLockResult::UNAVAILABLE) << entry.why;
    // Covers both symlink rows: the dangling target must still not exist, and the existing one
    // must still read "mine".
    EXPECT_TRUE(!fs::exists(target) || ReadWholeFile(target) == "mine") << entry.why;
  }
}

TEST(InstanceLockTest, TheRuntimeFolderOnlyWhenItIsPrivateElseAFolderOfTheUsersOwn) {
  CTempDir temp;
  CTempDir runtime;  // made with mode 0700
  const std::string own = temp.File(OWN_FOLDER);
  EXPECT_EQ(ChooseInstanceLockFolder(runtime.Path().c_str(), temp.Path().string()), runtime.Path().string());
  // The fallback folder is not even created while the runtime folder is good enough.
  EXPECT_FALSE(fs::exists(own));
  const struct {
    const char* why;
    bool needsRoot;
    std::function<void()> spoil;
    const char* runtimeDir;
  } cases[] = {
      {"no runtime folder", false, [] {}, nullptr},
      {"a relative one", false, [] {}, "run"},
      {"one anybody may write", false, [&] { fs::permissions(runtime.Path(), fs::perms::all); },
       runtime.Path().c_str()},
      {"another user's", true, [&] { ASSERT_EQ(::chown(runtime.Path().c_str(), OTHER_USER, OTHER_USER), 0); },
       runtime.Path().c_str()},
  };
  for (const auto& entry : cases) {
    if (entry.needsRoot && !IsRoot()) continue;
    ::chmod(runtime.Path().c_str(), 0700);
    // Together with the chmod before it, undoes what the previous row spoiled, so each row fails
    // the runtime folder for one reason only.
    EXPECT_EQ(::chown(runtime.Path().c_str(), ::geteuid(), ::getegid()), 0);
    entry.spoil();
    // Makes every row create the fallback anew instead of finding the one from the row before.
    fs::remove_all(own);
    EXPECT_EQ(ChooseInstanceLockFolder(entry.runtimeDir, temp.Path().string()), own) << entry.why;
    // lstat does not follow links, so a symlink to a folder would fail the S_ISDIR check.
    struct stat status {};
    ASSERT_EQ(::lstat(own.c_str(), &status), 0) << entry.why;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << entry.why;
    EXPECT_EQ(status.st_mode & 0777, 0700u) << entry.why;
    CInstanceLock instance("Qiv_Vintrel", own);
    EXPECT_EQ(instance.Acquire(), InstanceLockResult::ACQUIRED) << entry.why;
  }
}

TEST(InstanceLockTest, AUsersFolderPlantedBySomeoneElseIsNotUsed) {
  CTempDir temp;
  const std::string own = temp.File(OWN_FOLDER);
  const std::string other = temp.File("other");
  const struct {
    const char* why;
    bool needsRoot;
    std::function<void()> plant;
  } cases[] = {
      {"a symlink to another folder", false,
       [&] {
         fs::create_directory(other);
         fs::create_symlink(other, own);
       }},
      {"a folder anybody may write", false,
       [&] {
         fs::create_directory(own);
         fs::permissions(own, fs::perms::all);
       }},
      {"another user's folder", true,
       [&] {
         fs::create_directory(own);
         ASSERT_EQ(::chown(own.c_str(), OTHER_USER, OTHER_USER), 0);
       }},
  };
  for (const auto& entry : cases) {
    if (entry.needsRoot && !IsRoot()) continue;
    // If own is the symlink of the first row, only the link goes here; the folder behind it is
    // removed by the next call.
    fs::remove_all(own);
    fs::remove_all(other);
    entry.plant();
    // A null runtime folder forces the choice onto the planted path. Its return value is not
    // compared; the lock's answer decides.
    std::string folder = ChooseInstanceLockFolder(nullptr, temp.Path().string());
    CInstanceLock instance("Qiv_Vintrel", folder);
    EXPECT_EQ(instance.Acquire(), InstanceLockResult::UNAVAILABLE) << entry.why;
    // A lock file here would mean that the symlink had been followed.
    EXPECT_FALSE(fs::exists(other + "/Qiv_Vintrel")) << entry.why;
    EXPECT_FALSE(fs::exists(own + "/Qiv_Vintrel")) << entry.why;
  }
}
}  // namespace
