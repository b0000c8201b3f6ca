// A video file that is not DV opened in the window with the real media layer: the question, the save
// dialog proposing NAME.dv beside it, the converted clip opened; Abort during the conversion.
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "UiFixture.h"
#include "media/MediaLayer.h"
#include "support/TempDir.h"
#include "ui/MainWinLayout.h"

namespace {
constexpr int OPEN_CLIP_BUTTON = 2006;

class VideoImportWindowTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Has to come before Open, which builds the window from these services.
    m_Media.Provide(m_Services);
  }
  CMediaLayer m_Media{m_FileSystem.files};

  // Makes a test pattern at 25 frames a second: 0.4 s gives the 10 frames counted below, and 8 s
  // gives 200, enough to leave the conversion running while Abort is pressed.
  std::string MakeVideo(const std::string& name, double seconds) {
    std::string path = m_Dir.File(name);
    RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -t " + std::to_string(seconds) +
               " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + path + "'");
    return path;
  }
  void ClickOpenClip() { static_cast<QPushButton*>(m_Window->Control(OPEN_CLIP_BUTTON))->click(); }
};

TEST_F(VideoImportWindowTest, ConvertsIntoTheProposedFileAndOpensIt) {
  std::string video = MakeVideo("walk.mp4", 0.4);
  std::string proposed = m_Dir.File("walk.dv");
  Open();
  // Answers in the order the dialogs come: the file to open, then the name to save under.
  m_Dialogs.m_Answers = {video, proposed};
  m_Window->m_Answers = {QMessageBox::Yes};
  ClickOpenClip();
  ASSERT_EQ(m_Window->m_Boxes.size(), 1u);
  EXPECT_EQ(m_Window->m_Boxes[0].icon, QMessageBox::Question);
  EXPECT_NE(m_Window->m_Boxes[0].text.find("File is not in DV format"), std::string::npos);
  ASSERT_EQ(m_Dialogs.m_Requests.size(), 2u);
  EXPECT_TRUE(m_Dialogs.m_Requests[1].save);
  EXPECT_EQ(m_Dialogs.m_Requests[1].defaultExtension, ".dv");
  EXPECT_EQ(m_Dialogs.m_InitialNames[1], proposed);
  EXPECT_TRUE(m_Window->Session().m_Clip.IsOpen());
  EXPECT_EQ(m_Window->Session().m_Clip.GetFrameCount(), 10);
  EXPECT_EQ(m_Window->Session().m_ClipPath, proposed);
  EXPECT_FALSE(m_Window->Control(ID_ABORT)->isVisible());
  EXPECT_TRUE(m_Window->Control(OPEN_CLIP_BUTTON)->isEnabled());
}

TEST_F(VideoImportWindowTest, AbortEndsTheConversionWithoutAFile) {
  std::string video = MakeVideo("long.mp4", 8);
  std::string proposed = m_Dir.File("long.dv");
  Open();
  // A widget counts as visible only when its window is shown, and the check in the timer needs
  // that.
  m_Window->show();
  m_Dialogs.m_Answers = {video, proposed};
  m_Window->m_Answers = {QMessageBox::Yes};
  // Pressed from the event loop that the conversion keeps running.
  bool pressed = false;
  // Queued before the click below, which returns only when the conversion is over, so the timer
  // fires inside it and pressed is still in scope.
  QTimer::singleShot(0, m_Window.get(), [this, &pressed] {
    auto* abort = static_cast<QPushButton*>(m_Window->Control(ID_ABORT));
    pressed = abort->isVisible() && abort->isEnabled();
    abort->click();
  });
  ClickOpenClip();
  EXPECT_TRUE(pressed);
  // The question, then the word that it was aborted.
  ASSERT_EQ(m_Window->m_Boxes.size(), 2u);
  EXPECT_EQ(m_Window->m_Boxes[1].text, "Operation aborted.");
  EXPECT_FALSE(std::filesystem::exists(proposed));
  EXPECT_FALSE(m_Window->Session().m_Clip.IsOpen());
  // With no converted clip to open, the path stays at the video that was picked.
  EXPECT_EQ(m_Window->Session().m_ClipPath, video);
}
}  // namespace
