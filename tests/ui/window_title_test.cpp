#include <QPushButton>
#include <filesystem>

#include "card/CardLayout.h"
#include "display/DisplayLayer.h"
#include "media/MediaLayer.h"
#include "ops/ITextPainter.h"
#include "video/IFrameCodec.h"
#include "UiFixture.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/bin/vintrel-cli";

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// ReadFileRange pads past the end with zeros, which two missing clusters would share.
std::string ReadCluster(const std::string& image, std::int64_t cluster) {
  EXPECT_GE(std::filesystem::file_size(image), ClusterOffset(cluster) + CLUSTER_SIZE) << image;
  return ReadFileRange(image, ClusterOffset(cluster), CLUSTER_SIZE);
}

// The window draws its title frames in a Qt GUI process, vintrel-cli without any: both must give the
// card the same frame, to the byte, for the same clip (name and date text over a colour picture).
TEST_F(UiFixture, WindowAndCommandLineWriteTheSameTitleFrame) {
  ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first";
  std::string clip = m_Dir.File("Ёлка at home.dv");
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i smptebars=size=720x576:rate=25 -f lavfi -i "
                       "sine=sample_rate=48000 -t 0.2 -ac 2 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -f dv " +
                       Quote(clip)),
            0);
  // What the window's start-up hands the window.
  CMediaLayer media(m_FileSystem.files);
  CDisplayLayer display;
  media.Provide(m_Services);
  display.Provide(m_Services);
  Open();
  FormatCard();
  m_Window->Session().m_ClipPath = clip;
  ASSERT_EQ(m_Window->Session().m_Clip.Open(clip, true), 0);
  m_Window->UpdateControls();
  Select(3);
  static_cast<QPushButton*>(m_Window->Control(2004))->click();
  ASSERT_FALSE(m_Window->m_Boxes.empty());
  EXPECT_EQ(m_Window->m_Boxes.back().text, "Write completed.");
  std::int32_t start = m_Window->Session().m_Disk.m_Slots[3].start;
  m_Window.reset();

  // The same locale as this process, so that the date reads the same. Five frames and the title frame.
  std::string other = m_Dir.File("other.img");
  ASSERT_TRUE(CreateSparseImage(other, ONE_GIB));
  std::string cli = Quote(CLI) + " --settings " + Quote(m_Dir.File("cli.ini")) + " --image " + Quote(other) + " ";
  std::string log = " >" + Quote(m_Dir.File("cli.txt")) + " 2>&1";
  ASSERT_EQ(RunCommand(cli + "format --yes" + log), 0) << ReadWholeFile(m_Dir.File("cli.txt"));
  ASSERT_EQ(RunCommand(cli + "write-clip 3 " + Quote(clip) + " --yes" + log), 0) << ReadWholeFile(m_Dir.File("cli.txt"));
  ASSERT_EQ(RunCommand(cli + "info" + log), 0);
  ASSERT_NE(ReadWholeFile(m_Dir.File("cli.txt")).find("slot 3 length 6 start " + std::to_string(start) + " "),
            std::string::npos)
      << ReadWholeFile(m_Dir.File("cli.txt"));
  EXPECT_TRUE(ReadCluster(m_ImagePath, start) == ReadCluster(other, start)) << "the title frames differ";
}
}  // namespace
