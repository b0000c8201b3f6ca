// The video player: a small modal dialog that looks through a clip at half size, from the current clip
// file or from a card slot, one frame at a time, keeping time with a millisecond clock at 25 frames/s.
#pragma once
#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "clock/CPicture.h"

class QLabel;
class QPushButton;
class QSlider;
class CCardSession;
class CDvSource;
class CPictureBox;
class CServices;

constexpr int PLAYER_CANVAS_WIDTH = 360;
constexpr int PLAYER_CANVAS_HEIGHT = 288;
constexpr int PLAYER_FRAME_PERIOD_MS = 40;  // 25 frames a second
constexpr int ID_PLAYER_PICTURE = 1014, ID_PLAYER_SLIDER = 1013, ID_PLAYER_PLAY = 4001, ID_PLAYER_STOP = 4002,
              ID_PLAYER_CLOSE = 4003;

// How a modal dialog is run: exec() in the program, a script in tests. Returns the dialog's result.
using DialogRunner = std::function<int(QDialog&)>;

class CPlayerWin : public QDialog {
public:
  // Milliseconds of a monotonic clock; wraps around like a 32-bit tick count.
  using TickSource = std::function<std::uint32_t()>;

  // services: the frame codec and the texts' language (not owned). ticks: the clock playback keeps
  // time with (the system's monotonic clock when empty).
  explicit CPlayerWin(CServices& services, QWidget* parent = nullptr, TickSource ticks = {});
  ~CPlayerWin() override;

  // Frames 0 .. frame count - 1 of an open clip file (not owned; must outlive the dialog).
  void SetFileSource(CDvSource& source);
  // Frames 1 .. clusterCount - 1 of a card clip whose frame 0 (its title frame) is startCluster, on
  // the session's card (not owned), which a failed read is told through.
  void SetCardSource(CCardSession& card, std::int32_t startCluster, std::int32_t clusterCount);

  // Sets the texts, the canvas and the slider range and shows the first frame. Runs on the first show.
  void OnInitDialog();
  void ShowFrame(std::int32_t index);
  void Play();
  void Stop();
  void UpdateButtons();
  void OnTimer();
  void OnHScroll();
  // The keys of the whole window: Space plays or stops, Left and Right step one frame (stopping
  // first), Home and End go to the first and the last frame. False for any other key.
  bool OnKey(int key);
  // The readout: the time of the frame shown from the clip's start (mm:ss.ff) and its number.
  QString GetReadout() const;

  std::int32_t GetFirstFrame() const { return m_FirstFrame; }
  std::int32_t GetLastFrame() const { return m_LastFrame; }
  std::int32_t GetCurrentFrame() const { return m_CurrentFrame; }
  bool IsPlaying() const { return m_Playing; }
  int GetTimerId() const { return m_Timer; }  // 0 while stopped
  CPictureBox* PictureBox() const { return m_PictureBox; }
  QSlider* Slider() const { return m_Slider; }
  QLabel* Readout() const { return m_Readout; }
  QPushButton* Button(int id) const;

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetupControls();
  void GoToFrame(std::int32_t index);
  bool ReadFrame(std::int32_t index);
  bool HasFrames() const { return m_LastFrame >= m_FirstFrame; }

  CPictureBox* m_PictureBox = nullptr;
  QSlider* m_Slider = nullptr;
  QPushButton* m_PlayButton = nullptr;
  QPushButton* m_StopButton = nullptr;
  QPushButton* m_CloseButton = nullptr;
  QLabel* m_Readout = nullptr;
  CServices& m_Services;
  TickSource m_Ticks;

  std::int32_t m_FirstFrame = 0;
  std::int32_t m_LastFrame = -1;
  bool m_FromFile = true;
  CDvSource* m_Source = nullptr;
  CCardSession* m_Card = nullptr;
  std::int32_t m_StartCluster = 0;
  std::vector<std::uint8_t> m_FrameBuffer;  // one cluster
  CPicture m_Decoded;                       // 720 x 576, reused for every frame
  std::int32_t m_CurrentFrame = 0;
  bool m_Playing = false;
  int m_Timer = 0;
  std::uint32_t m_StartTick = 0;
  std::int32_t m_StartFrame = 0;
  bool m_Initialised = false;
  bool m_InTimer = false;
};

// The main window's "Preview": the current clip file from its first frame.
void OnPreview(QWidget* parent, CCardSession& session, const DialogRunner& run);
// The main window's "Preview clip" and double click: the clip of a card slot without its title frame.
// Nothing happens without DirectX 8 or when the slot holds no clip.
void PreviewSlot(QWidget* parent, CCardSession& session, int slot, const DialogRunner& run);
