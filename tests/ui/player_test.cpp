/*
 * Drives the player dialog on a hand-moved clock and a fake codec, and checks which frame is on
 * the canvas after each step. Tests store numbered frames in a raw clip file or in the clusters of
 * a card image, hand that source to the player, and read the number back from a canvas pixel.
 * Playback needs no waiting: a test adds milliseconds to m_Now and calls OnTimer itself, and the
 * expected frame follows at 40 ms a frame. A source has to be open before the player is given it.
 * The last fixture goes through the main window's buttons and list and checks only the frame range
 * each player was opened with.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "card/CDisk.h"
#include "ops/CCardSession.h"
#include "ops/CServices.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/TestFiles.h"
#include "ui/CPictureBox.h"
#include "ui/CPlayerWin.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"
#include "UiFixture.h"

namespace {
// Frames carry their number in bytes 0-1; decoding paints the whole picture in that number, so the
// canvas tells which frame is on the screen.
class CNumberCodec : public IFrameCodec {
public:
  bool m_Present = true;
  // Counts attempts, failed ones included, so a test can tell whether the player fetched a frame
  // at all, even when the picture stays the same.
  int m_Decodes = 0;
  bool IsDirectX8Present() override { return m_Present; }
  // Set to anything but MEDIA_DONE, it makes later decodes fail and leaves the pixel buffer
  // untouched.
  int m_DecodeResult = MEDIA_DONE;
  int DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) override {
    ++m_Decodes;
    if (m_DecodeResult != MEDIA_DONE) return m_DecodeResult;
    // Low byte first, matching NumberedFrame: bytes 0x2C, 0x01 give 300.
    std::uint32_t number = frame[0] | (frame[1] << 8);
    std::fill(pixels, pixels + DV_WIDTH * DV_HEIGHT, number);
    return MEDIA_DONE;
  }
  // Playback only decodes, so the other two conversions simply report failure.
  int EncodeDvFrame(const std::uint32_t*, std::uint8_t*) override { return MEDIA_GRAPH_FAILED; }
  int ConvertAviToDv(const std::string&, const std::string&, int) override { return MEDIA_GRAPH_FAILED; }
};

// Builds one zero-filled frame that CNumberCodec can identify. 300 is stored as 0x2C, 0x01; two
// bytes hold numbers up to 65535.
std::string NumberedFrame(int number) {
  std::string frame(FRAME_SIZE, '\0');
  frame[0] = static_cast<char>(number & 0xFF);
  frame[1] = static_cast<char>(number >> 8);
  return frame;
}

// Base for the player tests. The player reads its time from m_Now through a lambda that captures
// the fixture, so the clock stands still until a test moves it.
class PlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt needs an application object before the first widget is created.
    TestApplication();
    m_Services.codec = &m_Codec;
  }

  // A raw DV clip of frames numbered 0 .. frames - 1.
  void OpenClip(int frames) {
    // With no frames this writes an empty file, which is still expected to open;
    // ClipWithoutFramesShowsNothingAndDoesNotPlay relies on that.
    std::string bytes;
    for (int i = 0; i < frames; ++i) bytes += NumberedFrame(i);
    std::string path = m_Dir.File("clip.dv");
    WriteWholeFile(path, bytes);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(0, m_Clip.Open(path, true));
  }
  std::unique_ptr<CPlayerWin> MakePlayer() {
    auto player = std::make_unique<CPlayerWin>(m_Services, nullptr, [this] { return m_Now; });
    // The clip must already be open here, as the slider range and the first picture are checked
    // straight after this helper returns.
    player->SetFileSource(m_Clip);
    player->show();
    return player;
  }
  // Reads the bottom right pixel; the codec paints the whole picture in one value, so a single
  // pixel is enough. Frame 0 and an untouched black canvas both read as 0, so tests that must tell
  // them apart also look at m_Decodes.
  static int Shown(CPlayerWin& player) {
    return static_cast<int>(player.PictureBox()->GetPicture().GetPixel(PLAYER_CANVAS_WIDTH - 1, PLAYER_CANVAS_HEIGHT - 1));
  }
  // Stopped means more than not playing: no timer is left (id 0), Play and the slider can be used
  // again, and Stop cannot.
  static void ExpectStopped(CPlayerWin& player) {
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(0, player.GetTimerId());
    EXPECT_TRUE(player.Button(ID_PLAYER_PLAY)->isEnabled());
    EXPECT_TRUE(player.Slider()->isEnabled());
    EXPECT_FALSE(player.Button(ID_PLAYER_STOP)->isEnabled());
  }

  CNumberCodec m_Codec;
  // Members are built in this order: m_Services and m_Clip both take m_FileSystem.files in their
  // initialisers, so m_FileSystem has to stay above them.
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  CTempDir m_Dir;
  CDvSource m_Clip{m_FileSystem.files};
  // Milliseconds, unsigned 32-bit, so additions wrap past zero as the wrap test needs.
  std::uint32_t m_Now = 5000;
};

TEST_F(PlayerTest, OpensStoppedOnTheFirstFrame) {
  OpenClip(50);
  auto player = MakePlayer();
  EXPECT_EQ(0, player->Slider()->minimum());
  EXPECT_EQ(49, player->Slider()->maximum());
  EXPECT_EQ(0, player->Slider()->value());
  EXPECT_EQ(0, Shown(*player));
  EXPECT_EQ(1, m_Codec.m_Decodes) << "setting the range must not fetch a frame of its own";
  ExpectStopped(*player);
  EXPECT_EQ(">", player->Button(ID_PLAYER_PLAY)->text().toStdString());
  EXPECT_EQ("[]", player->Button(ID_PLAYER_STOP)->text().toStdString());
  EXPECT_EQ("X", player->Button(ID_PLAYER_CLOSE)->text().toStdString());
}

// The keys reach the player from whichever control has the focus, the slider's included (it has it
// when the player opens) and the buttons' (Space would otherwise press them).
TEST_F(PlayerTest, KeysPlayStepAndJumpAndTheReadoutFollowsTheFrame) {
  OpenClip(80);
  auto player = MakePlayer();
  QCoreApplication::processEvents();
  EXPECT_EQ(player->focusWidget(), player->Slider());
  EXPECT_EQ(player->Readout()->text().toStdString(), "00:00.00   frame 0");
  // Sends the release as well as the press, because a Qt button clicks when Space is released; a
  // press alone would not show whether the button still reacts.
  auto press = [&](QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
    QCoreApplication::sendEvent(target, &up);
  };
  const struct {
    int key;
    int frame;  // shown afterwards
    // Minutes, seconds, then frames within the second at 25 a second: frame 79 is 3 * 25 + 4,
    // hence 00:03.04. The table also checks that Right on the last frame and Left on the first
    // stay put.
    const char* readout;
  } steps[] = {
      {Qt::Key_End, 79, "00:03.04   frame 79"}, {Qt::Key_Right, 79, "00:03.04   frame 79"},
      {Qt::Key_Left, 78, "00:03.03   frame 78"}, {Qt::Key_Home, 0, "00:00.00   frame 0"},
      {Qt::Key_Left, 0, "00:00.00   frame 0"},  {Qt::Key_Right, 1, "00:00.01   frame 1"},
  };
  for (const auto& step : steps) {
    press(player->Slider(), step.key);
    EXPECT_EQ(Shown(*player), step.frame) << step.readout;
    EXPECT_EQ(player->Slider()->value(), step.frame) << step.readout;
    EXPECT_EQ(player->Readout()->text().toStdString(), step.readout);
  }
  // Space plays and stops, also on a focused button; a step while playing stops first.
  press(player->Slider(), Qt::Key_Space);
  EXPECT_TRUE(player->IsPlaying());
  // 1000 ms are 25 frames; playback began on frame 1, so the readout reaches 26.
  m_Now += 1000;
  player->OnTimer();
  EXPECT_EQ(player->Readout()->text().toStdString(), "00:01.01   frame 26");
  press(player->Button(ID_PLAYER_STOP), Qt::Key_Space);
  ExpectStopped(*player);
  press(player->Button(ID_PLAYER_CLOSE), Qt::Key_Space);
  EXPECT_TRUE(player->IsPlaying());
  // Still visible and now playing: Space was taken as the play key and did not press Close.
  EXPECT_TRUE(player->isVisible());
  press(player->Button(ID_PLAYER_CLOSE), Qt::Key_Right);
  ExpectStopped(*player);
  // The clock has not moved since playback resumed on 26, so the one step gives 27.
  EXPECT_EQ(Shown(*player), 27);
}

TEST_F(PlayerTest, PlaybackFollowsTheClockAndStopsOnTheLastFrame) {
  OpenClip(50);
  auto player = MakePlayer();
  player->Slider()->setValue(10);
  ASSERT_EQ(10, Shown(*player));
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_FALSE(player->Button(ID_PLAYER_PLAY)->isEnabled());
  EXPECT_FALSE(player->Slider()->isEnabled());
  EXPECT_TRUE(player->Button(ID_PLAYER_STOP)->isEnabled());

  // 1000 ms at 40 ms a frame are 25 frames: 10 + 25 = 35.
  m_Now += 1000;
  player->OnTimer();
  EXPECT_EQ(35, player->GetCurrentFrame());
  EXPECT_EQ(35, Shown(*player));
  EXPECT_EQ(35, player->Slider()->value());
  EXPECT_TRUE(player->IsPlaying());

  // Far past the end: the last frame, then stopped.
  m_Now += 60000;
  player->OnTimer();
  EXPECT_EQ(49, Shown(*player));
  EXPECT_EQ(49, player->Slider()->value());
  ExpectStopped(*player);
}

TEST_F(PlayerTest, PlayOnTheLastFrameStartsAgainFromTheFirst) {
  OpenClip(50);
  auto player = MakePlayer();
  player->Slider()->setValue(49);
  player->Play();
  // The first frame is on the canvas before any timer tick; 80 ms later playback is two frames on.
  EXPECT_EQ(0, Shown(*player));
  m_Now += 80;
  player->OnTimer();
  EXPECT_EQ(2, player->GetCurrentFrame());
}

TEST_F(PlayerTest, ClockThatRunsBackwardsCountsAsElapsedTime) {
  // The difference is taken as a signed 32-bit number, so a wrap of the tick count still moves on.
  OpenClip(50);
  m_Now = 0xFFFFFFF0u;
  auto player = MakePlayer();
  player->Play();
  // The clock goes from 0xFFFFFFF0 to 400, yet 416 ms have passed; 416 / 40 gives 10 whole frames.
  m_Now += 0x10 + 400;  // wraps past zero
  player->OnTimer();
  EXPECT_EQ(10, player->GetCurrentFrame());
}

TEST_F(PlayerTest, SliderOnTheShownFrameFetchesNothing) {
  OpenClip(20);
  auto player = MakePlayer();
  player->Slider()->setValue(5);
  int decodes = m_Codec.m_Decodes;
  // The handler is called directly because setValue with an unchanged value emits no signal.
  player->OnHScroll();
  EXPECT_EQ(decodes, m_Codec.m_Decodes);
  player->Slider()->setValue(6);
  EXPECT_EQ(decodes + 1, m_Codec.m_Decodes);
  EXPECT_EQ(6, Shown(*player));
}

TEST_F(PlayerTest, PlayTwiceKeepsOneTimerAndClosingStopsIt) {
  OpenClip(20);
  auto player = MakePlayer();
  player->Play();
  int timer = player->GetTimerId();
  ASSERT_NE(0, timer);
  // Play while already playing must keep the running timer; a second one would tick alongside it.
  player->Play();
  EXPECT_EQ(timer, player->GetTimerId());
  player->reject();  // the close button, Esc and the close box
  ExpectStopped(*player);
}

TEST_F(PlayerTest, UnreadableOrUndecodableFrameKeepsThePictureAndMovesOn) {
  OpenClip(20);
  auto player = MakePlayer();
  player->Slider()->setValue(3);
  // Set only after frame 3 is on the canvas, so the failure hits frame 7: the position moves to 7
  // while the picture stays at 3.
  m_Codec.m_DecodeResult = MEDIA_GRAPH_FAILED;
  player->Slider()->setValue(7);
  EXPECT_EQ(3, Shown(*player));
  EXPECT_EQ(7, player->GetCurrentFrame());
}

TEST_F(PlayerTest, ClipWithoutFramesShowsNothingAndDoesNotPlay) {
  OpenClip(0);
  auto player = MakePlayer();
  EXPECT_EQ(0, m_Codec.m_Decodes);
  EXPECT_EQ(0, Shown(*player)) << "the canvas stays black";
  player->Play();
  ExpectStopped(*player);
}

// Adds a formatted card image with one clip in slot 3, so that the player can read frames from
// clusters through the session.
class PlayerSlotTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    std::string image = m_Dir.File("card.img");

    ASSERT_TRUE(CreateSparseImage(image, ONE_GIB));
    CDisk& disk = m_Session.m_Disk;
    ASSERT_EQ(OPEN_OK, disk.OpenDevice(OpenImageDevice(image), 0));
    disk.Format();
    // Slot 3: 100 clusters from cluster 20; cluster 20 + i carries number i (0 is the title frame).
    std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
    for (int i = 0; i < 100; ++i) {
      std::string frame = NumberedFrame(i);
      std::copy(frame.begin(), frame.end(), cluster.begin());
      ASSERT_TRUE(disk.WriteCluster(20 + i, cluster.data()));
    }
    // The slot is filled in by hand in memory, and WriteFAT puts it on the image. The unreadable
    // cluster test depends on that, since it opens the image again and reads the table back.
    disk.m_Slots[3].start = 20;
    disk.m_Slots[3].length = 100;
    ASSERT_TRUE(disk.WriteFAT());
  }
  // Runs PreviewSlot; the run step records the opened player instead of waiting on it.
  bool Preview(int slot) {
    // Stays false when PreviewSlot returns without calling the run step, which is how the tests
    // see that no player was opened.
    bool ran = false;
    PreviewSlot(nullptr, m_Session, slot, [&](QDialog& dialog) {
      ran = true;
      auto& player = static_cast<CPlayerWin&>(dialog);
      dialog.show();
      m_Range = {player.Slider()->minimum(), player.Slider()->maximum()};
      // Taken before the slider moves, so it is the frame the player opened on.
      m_FirstShown = Shown(player);
      // A slider clamps to its range, so a range ending before 99 would show up in m_LastShown.
      player.Slider()->setValue(99);
      m_LastShown = Shown(player);
      return 0;
    });
    return ran;
  }

  CScriptedHost m_Host;
  CCardSession m_Session{m_Host, nullptr, m_Services};
  std::pair<int, int> m_Range;
  int m_FirstShown = -1;
  int m_LastShown = -1;
};

TEST_F(PlayerSlotTest, CardClipRunsFromOneToLengthMinusOneWithoutItsTitleFrame) {
  ASSERT_TRUE(Preview(3));
  EXPECT_EQ(std::make_pair(1, 99), m_Range);
  EXPECT_EQ(1, m_FirstShown);
  EXPECT_EQ(99, m_LastShown);
}

TEST_F(PlayerSlotTest, EmptySlotOrMissingCodecOpensNoPlayer) {
  EXPECT_FALSE(Preview(4)) << "empty slot";
  EXPECT_FALSE(Preview(9)) << "no such slot";
  m_Codec.m_Present = false;
  EXPECT_FALSE(Preview(3)) << "frames cannot be decoded here";
}

TEST_F(PlayerSlotTest, UnreadableCardClusterStopsPlaybackWithOneMessage) {
  // The card reports each failed read itself; playing on would stack one box per frame.
  auto device = std::make_unique<CFaultyDevice>(OpenImageDevice(m_Dir.File("card.img")));
  // Cluster 30 and everything after it fail, so frame 9 in cluster 29 is the last readable one.
  // The table must still be readable, as ReadFAT is asserted below.
  device->m_FailRead = [](std::uint64_t offset) { return offset >= ClusterOffset(20 + 10); };
  CDisk& disk = m_Session.m_Disk;
  ASSERT_EQ(OPEN_OK, disk.OpenDevice(std::move(device), 0));
  ASSERT_TRUE(disk.ReadFAT());
  CPlayerWin player(m_Services, nullptr, [this] { return m_Now; });
  player.SetCardSource(m_Session, 20, 100);
  player.show();
  player.Play();
  // 25 frames on from frame 1 is frame 26, in cluster 46, well inside the failing area.
  m_Now += 1000;
  player.OnTimer();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(std::vector<int>{10015}, m_Host.m_Messages);
}
// The window's Preview, Preview clip and double click open the player through the window's dialog seam.
class CPlayerTestWin : public CTestWin {
public:
  using CTestWin::CTestWin;
  std::vector<std::pair<int, int>> m_Players;  // the frame range of every player opened

protected:
  // Calls CMainWin directly, passing over CTestWin, so that the real preview code runs up to
  // RunModalDialog.
  void PreviewSlot(int slot) override { CMainWin::PreviewSlot(slot); }
  int RunModalDialog(QDialog& dialog) override {
    // The reference cast throws if the window opens any other dialog, which fails the test. The
    // player is only recorded, never run.
    auto& player = dynamic_cast<CPlayerWin&>(dialog);
    m_Players.emplace_back(player.GetFirstFrame(), player.GetLastFrame());
    return 0;
  }
};

// Main window fixture with the number codec installed before a window is opened, since a preview
// without a codec opens no player.
class PlayerWindowTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    m_Services.codec = &m_Codec;
  }
  CPlayerTestWin& OpenWindow() {
    auto window = std::make_unique<CPlayerTestWin>(&m_Drives, m_Services, &m_Dialogs);
    // The reference is taken before ownership passes to m_Window; it stays valid because only the
    // pointer moves, and it keeps the derived type that gives access to m_Players.
    CPlayerTestWin& opened = *window;
    m_Window = std::move(window);
    m_Window->OnStartTimer();
    return opened;
  }
  CNumberCodec m_Codec;
};

TEST_F(PlayerWindowTest, PreviewButtonsAndDoubleClickOpenThePlayer) {
  CPlayerTestWin& window = OpenWindow();
  FormatCard();
  PlaceClip(2, 10, 40);
  std::string path = m_Dir.File("clip.dv");
  WriteWholeFile(path, std::string(30 * FRAME_SIZE, '\0'));
  ASSERT_EQ(0, window.Session().m_Clip.Open(path, true));
  // The clip was opened directly on the session, so the controls must be brought up to date;
  // click() on a disabled button does nothing.
  window.UpdateControls();

  static_cast<QPushButton*>(window.Control(2007))->click();
  Select(2);
  static_cast<QPushButton*>(window.Control(2008))->click();
  emit window.SlotList()->itemDoubleClicked(window.SlotList()->item(2));
  // The file clip of 30 frames runs 0 to 29. The 40-cluster slot runs 1 to 39, without its title
  // frame, once for the button and once for the double click.
  std::vector<std::pair<int, int>> expected = {{0, 29}, {1, 39}, {1, 39}};
  EXPECT_EQ(expected, window.m_Players);
}
}  // namespace
