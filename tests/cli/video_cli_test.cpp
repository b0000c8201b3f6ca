// Video files that are not DV through vintrel-cli: open-clip and write-clip with --convert and its
// options, the refusal without it, and Ctrl-C during a conversion.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/CliFixture.h"
#include "video/DvFrame.h"

namespace {

// The display-select bits of the first VAUX source control pack: 2 is 16:9.
bool IsWideClip(const std::string& path) {
  std::string frame = ReadFileRange(path, 0, FRAME_SIZE);
  return static_cast<std::uint8_t>(frame[80 * 5 + 48 + 5]) == 0x61 && (frame[80 * 5 + 48 + 7] & 0x07) == 0x02;
}

class VideoCli : public CliFixture {
protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }
  // seconds of a 640 x 360 H.264 picture with AAC sound.
  std::string MakeVideo(const std::string& name, double seconds) {
    std::string path = m_Folder.File(name);
    EXPECT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine=sample_rate=44100 -t " +
                       std::to_string(seconds) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" + path + "'"));
    return path;
  }
};
}  // namespace

TEST_F(VideoCli, OpenClipConvertsWithItsOptions) {
  std::string video = MakeVideo("trip.mp4", 0.4);
  // Without --convert the question is answered No and the way to convert is told.
  EXPECT_EQ(Run("open-clip '" + video + "'"), 1);
  EXPECT_TRUE(ErrHas("File is not in DV format")) << Err();
  EXPECT_TRUE(ErrHas("add --convert OUT.dv")) << Err();

  std::string converted = m_Folder.File("trip.dv");
  ASSERT_EQ(Run("open-clip '" + video + "' --convert '" + converted + "'"), 0) << Err();
  EXPECT_EQ(Out(), "frames 10\nseparate_audio 0\nduration 0:00:00.10   (1.3 MB)\n");
  EXPECT_TRUE(IsWideClip(converted));
  ASSERT_EQ(Run("open-clip '" + video + "' --convert '" + converted + "' --aspect 4:3 --fill --audio-stream 0 --yes"), 0)
      << Err();
  EXPECT_FALSE(IsWideClip(converted));

  // A missing sound stream, a file without a picture, and DV itself.
  EXPECT_EQ(Run("open-clip '" + video + "' --convert " + Quoted("x.dv") + " --audio-stream 1"), 1);
  EXPECT_TRUE(ErrHas("File has no audio stream 1.")) << Err();
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=0.2 -c:a aac " + Quoted("sound.m4a")));
  EXPECT_EQ(Run("open-clip " + Quoted("sound.m4a") + " --convert " + Quoted("x.dv")), 1);
  EXPECT_TRUE(ErrHas("File doesn't contain 720x576 DV video stream.")) << Err();
  EXPECT_EQ(Run("open-clip '" + converted + "' --convert " + Quoted("x.dv")), 1);
  EXPECT_TRUE(ErrHas("nothing converted")) << Err();
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("x.dv")));
}

TEST_F(VideoCli, UsageErrors) {
  const char* cases[] = {
      "open-clip a.mp4 --aspect 4:3",             // how to convert, but no conversion
      "open-clip a.mp4 --convert b.dv --aspect 5:4",
      "open-clip a.mp4 --convert b.dv --audio-stream x",
      "write-clip 1 a.mp4 --fill",
      "write-clip 1 a.mp4 --convert",
  };
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_TRUE(ErrHas("usage: vintrel-cli")) << Err();
  }
  ASSERT_EQ(RunBare("--help"), 0);
  EXPECT_TRUE(OutHas("[--aspect 4:3|16:9] [--fill] [--audio-stream N]")) << Out();
}

TEST_F(VideoCli, WriteClipConvertsFirst) {
  std::string video = MakeVideo("party.mp4", 0.4);
  EXPECT_EQ(Run("--yes write-clip 3 '" + video + "'"), 1);
  EXPECT_TRUE(ErrHas("add --convert OUT.dv")) << Err();
  std::string converted = m_Folder.File("party.dv");
  ASSERT_EQ(Run("--yes write-clip 3 '" + video + "' --convert '" + converted + "'"), 0) << Err();
  EXPECT_TRUE(ErrHas("Write completed.")) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 3 length 11 ")) << Out();
  EXPECT_TRUE(OutHas("title party")) << Out();
}

// Ctrl-C is Abort: the conversion ends and leaves neither the file nor a temporary one beside it.
TEST_F(VideoCli, InterruptedConversionLeavesNoFile) {
  std::string video = MakeVideo("long.mp4", 12);
  std::filesystem::create_directory(m_Folder.File("out"));
  std::string converted = m_Folder.File("out/long.dv");
  pid_t pid = StartShell("export LC_ALL=C; exec '" + CLI_PROGRAM + "' --settings " + Quoted("cli.ini") + " open-clip '" +
                    video + "' --convert '" + converted + "' </dev/null >" + Quoted("out.txt") + " 2>" +
                    Quoted("err.txt"));
  ASSERT_GT(pid, 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The question is answered just before the conversion starts.
  while (!ErrHas("for the flash card? [yes]") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(pid, SIGINT);
  ASSERT_EQ(WaitForExit(pid), 1) << Err();
  EXPECT_TRUE(ErrHas("Operation aborted.")) << Err();
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder.File("out")));
}

// libavfilter and what it brings in cost every start 90 ms of symbol resolving: only a conversion
// loads it.
TEST_F(VideoCli, OnlyAConversionLoadsTheFilterLibrary) {
  std::string video = MakeVideo("trip.mp4", 0.2), converted = m_Folder.File("trip.dv");
  struct Case {
    std::string arguments;
    bool loads;
  };
  const Case cases[] = {
      {"--version", false},
      {"info", false},
      {"open-clip '" + video + "'", false},  // answered No: probed, not converted
      {"open-clip '" + video + "' --convert '" + converted + "'", true},
      {"open-clip '" + converted + "'", false},
  };
  for (const Case& entry : cases) {
    std::string loader = m_Folder.File("loader.txt");
    RunCommand("LD_DEBUG=files LC_ALL=C XDG_STATE_HOME=" + Quoted("state") + " '" + CLI_PROGRAM + "' --settings " +
               Quoted("cli.ini") + " --image " + Quoted("card.img") + " " + entry.arguments +
               " </dev/null >/dev/null 2>'" + loader + "'");
    std::string trace = ReadWholeFile(loader);
    ASSERT_NE(trace.find("libavcodec.so"), std::string::npos) << entry.arguments << ": no loader trace";
    EXPECT_EQ(trace.find("libavfilter.so") != std::string::npos, entry.loads) << entry.arguments;
  }
}

// write-clip converts for the card: a clip that cannot fit there is not converted at all.
TEST_F(VideoCli, WriteClipChecksTheRoomBeforeConverting) {
  // A 1 GiB card holds 52 seconds; a minute of small pictures is quick to make.
  std::string minute = m_Folder.File("minute.mp4");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -t 60 -c:v libx264 -preset ultrafast '" + minute + "'"));
  std::string converted = m_Folder.File("minute.dv");
  EXPECT_EQ(Run("--yes write-clip 2 '" + minute + "' --convert '" + converted + "'"), 1);
  EXPECT_TRUE(ErrHas("will be 0:01:00.00 long, but the memory card has room for 0:00:52.07 only.")) << Err();
  EXPECT_TRUE(ErrHas("Convert it anyway? [no]")) << Err();
  EXPECT_FALSE(ErrHas("Not enough room")) << Err();
  // Nothing was written, not even a temporary file beside the target.
  for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path())) {
    EXPECT_EQ(entry.path().string().find("minute.dv"), std::string::npos) << entry.path();
    EXPECT_EQ(entry.path().filename().string().rfind(".minute", 0), std::string::npos) << entry.path();
  }
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 2 length 0")) << Out();
}

TEST_F(VideoCli, MessagesSayWhatHappened) {
  // Empty files are said to be empty, whatever their name.
  for (const char* name : {"empty.mp4", "empty.dv", "empty.avi"}) {
    SCOPED_TRACE(name);
    WriteWholeFile(m_Folder.File(name), "");
    EXPECT_EQ(Run("open-clip " + Quoted(name) + " --convert " + Quoted("x.dv")), 1);
    EXPECT_TRUE(ErrHas("is empty; nothing converted")) << Err();
    EXPECT_EQ(Run("--yes write-clip 1 " + Quoted(name) + " --convert " + Quoted("x.dv")), 1);
    EXPECT_TRUE(ErrHas("is empty; nothing converted")) << Err();
    EXPECT_FALSE(ErrHas("Write completed.")) << Err();
  }
  // A type-2 AVI keeps its frames: a picture option is refused, a sound that is not there is told.
  std::string avi = m_Folder.File("type2.avi");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 0.2 -c:v dvvideo "
                     "-pix_fmt yuv420p -vtag dvsd -c:a pcm_s16le -ac 2 '" + avi + "'"));
  EXPECT_EQ(Run("open-clip '" + avi + "' --convert " + Quoted("x.dv") + " --aspect 16:9"), 1);
  EXPECT_TRUE(ErrHas("are PAL DV already and are kept as they are")) << Err();
  EXPECT_EQ(Run("open-clip '" + avi + "' --convert " + Quoted("x.dv") + " --audio-stream 1"), 1);
  EXPECT_TRUE(ErrHas("File has no audio stream 1.")) << Err();
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("x.dv")));
  ASSERT_EQ(Run("open-clip '" + avi + "' --convert " + Quoted("x.dv") + " --audio-stream 0"), 0) << Err();
  // Qt's own warnings stay out of the output, even where it has no runtime folder (as root).
  std::string video = MakeVideo("trip.mp4", 0.2);
  ASSERT_EQ(RunBare("-u XDG_RUNTIME_DIR '" + CLI_PROGRAM + "' --settings " + Quoted("cli.ini") + " --image " +
                        Quoted("card.img") + " --yes write-clip 1 '" + video + "' --convert " + Quoted("trip.dv"),
                    "env"),
            0)
      << Err();
  EXPECT_FALSE(ErrHas("QStandardPaths")) << Err();
  EXPECT_FALSE(ErrHas("XDG_RUNTIME_DIR")) << Err();
}
