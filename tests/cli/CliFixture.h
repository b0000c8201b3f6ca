// Runs the vintrel-cli program on a sparse card image in a temporary folder, with its own settings
// file, no terminal (questions answer No unless --yes) and its output captured.
#pragma once
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/CMemoryDevice.h"
#include "support/TempDir.h"

const std::string CLI_PROGRAM = VINTREL_BINARY_DIR "/bin/vintrel-cli";

extern char** environ;

// Starts a shell command without waiting; a command that execs itself gets the signals, not the shell.
inline pid_t StartShell(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  return pid;
}

// The exit status of a started command; -1 when it did not exit by itself.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class CliFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(CLI_PROGRAM)) << "build the vintrel-cli target first";
    ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), ONE_GIB));
  }
  // Global options first: the settings file and the image; arguments may add more before the command.
  int Run(const std::string& arguments) {
    return RunBare("--settings " + Quoted("cli.ini") + " --image " + Quoted("card.img") + " " + arguments);
  }
  // state is the program's state folder (another user's is another folder).
  int RunBare(const std::string& arguments, const std::string& program = CLI_PROGRAM, const std::string& state = "state") {
    return RunCommand("LC_ALL=C XDG_STATE_HOME=" + Quoted(state) + m_Environment + " '" + program + "' " + arguments + " </dev/null >" + Quoted("out.txt") + " 2>" +
                      Quoted("err.txt"));
  }
  std::string Out() { return ReadWholeFile(m_Folder.File("out.txt")); }
  std::string Err() { return ReadWholeFile(m_Folder.File("err.txt")); }
  bool OutHas(const std::string& text) { return Out().find(text) != std::string::npos; }
  bool ErrHas(const std::string& text) { return Err().find(text) != std::string::npos; }
  std::string Quoted(const std::string& name) const { return "'" + m_Folder.File(name) + "'"; }
  // frames PAL DV frames with sound, so that they pass the DV frame test, of the lavfi test picture
  // source (each frame different); options go to ffmpeg for the output, such as a time code.
  std::string MakeDvClip(const std::string& name = "clip.dv", int frames = 5, const std::string& source = "testsrc",
                         const std::string& options = "") {
    std::string path = m_Folder.File(name);
    EXPECT_TRUE(Ffmpeg("-f lavfi -i " + source + "=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -ac 2 -t " +
                       std::to_string(frames * 40) + "ms " + options + " -target pal-dv " + Quoted(name)));
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(path, error), static_cast<std::uintmax_t>(frames) * 144000) << path;
    return path;
  }
  CTempDir m_Folder;
  std::string m_Environment;  // more variables for the program, " NAME=value" each
};
