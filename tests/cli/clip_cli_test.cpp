#include <gtest/gtest.h>

#include <filesystem>

#include "support/CMemoryDevice.h"
#include "support/TempDir.h"
#include "video/DvFrame.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/src/cli/vintrel-cli";

// Clip commands through vintrel-cli with the real media layer, on a formatted sparse 1 GiB image.
class ClipCli : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first";
    ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), ONE_GIB));
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }
  int Run(const std::string& arguments) {
    return RunCommand("LC_ALL=C '" + CLI + "' --settings '" + m_Folder.File("cli.ini") + "' --image '" +
                      m_Folder.File("card.img") + "' " + arguments + " >'" + m_Folder.File("out.txt") + "' 2>'" +
                      m_Folder.File("err.txt") + "'");
  }
  std::string Out() { return ReadWholeFile(m_Folder.File("out.txt")); }
  std::string Err() { return ReadWholeFile(m_Folder.File("err.txt")); }
  // Five PAL DV frames with audio, so that they pass the DV frame test.
  std::string MakeDvClip() {
    std::string path = m_Folder.File("clip.dv");
    EXPECT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                         "sine=sample_rate=48000 -ac 2 -t 0.2 -target pal-dv '" + path + "'"),
              0);
    return path;
  }
  bool HasLine(const std::string& text) { return Out().find(text) != std::string::npos; }
  CTempDir m_Folder;
};

TEST_F(ClipCli, WriteReadMoveLoopDelete) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(std::filesystem::file_size(clip), 5 * FRAME_SIZE);
  ASSERT_EQ(Run("open-clip '" + clip + "'"), 0) << Err();
  EXPECT_EQ(Out(), "frames 5\ndv_frame_test pass\n");

  ASSERT_EQ(Run("write-clip 2 '" + clip + "'"), 0) << Err();
  EXPECT_NE(Err().find("Write completed."), std::string::npos);
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(HasLine("slot 2 length 6 start 0 loop 0 date ")) << Out();
  EXPECT_TRUE(HasLine("title clip")) << Out();

  std::string back = m_Folder.File("back.dv");
  ASSERT_EQ(Run("read-clip 2 '" + back + "'"), 0) << Err();
  EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(clip));

  ASSERT_EQ(Run("move 2 5"), 0) << Err();
  ASSERT_EQ(Run("loop 5 on"), 0) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(HasLine("slot 2 length 0")) << Out();
  EXPECT_TRUE(HasLine("slot 5 length 6 start 0 loop 1 date ")) << Out();
  EXPECT_TRUE(HasLine("title clip")) << Out();  // the title frame rebuilt for slot 5 keeps its trailer

  EXPECT_EQ(Run("delete 5"), 1);  // asked, answered No
  ASSERT_EQ(Run("delete 5 --yes"), 0) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(HasLine("slot 5 length 0")) << Out();
}

TEST_F(ClipCli, RefusalsAndBadArguments) {
  struct Case {
    const char* arguments;
    int status;
  };
  const std::vector<Case> cases = {
      {"write-clip 9 x.dv", 2}, {"move 0 3", 2}, {"move 3 3", 2}, {"loop 1 maybe", 2},
      {"read-clip 1 out.dv", 1},  // empty slot
      {"move 1 2", 1},            // empty source
      {"open-clip /nonexistent.dv", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), c.status);
  }
}
}  // namespace
