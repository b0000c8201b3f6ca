/*
 * Shows a clip frame by frame from a file source or from clusters on a card. The source must be
 * set before the dialog is shown, because the first showEvent takes the slider range from it and
 * draws the first frame. Each frame goes from ReadFrame through the codec into m_Decoded, is
 * halved to fit and is copied to the picture box. Keys and the slider choose a frame through the
 * slider's valueChanged signal, while playback works out the frame from elapsed time and moves the
 * slider with its signals blocked.
 */
#include "ui/CPlayerWin.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/CardLayout.h"
#include "card/CDisk.h"
#include "ops/CCardSession.h"
#include "ops/CServices.h"
#include "ui/AccessibleTexts.h"
#include "ui/CPictureBox.h"
#include "ui/MainWinLayout.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
const char* const PLAYER_CAPTION = "Video Player";

// A steady clock is not affected by changes to the system time. The 32-bit count wraps after about
// 49.7 days, which the subtraction in OnTimer allows for.
std::uint32_t SystemTicks() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
}  // namespace

// An empty ticks selects the system clock; a caller can pass its own to control time. The frame
// buffer holds one cluster, the unit in which a card clip stores a frame.
CPlayerWin::CPlayerWin(CServices& services, QWidget* parent, TickSource ticks)
    : QDialog(parent), m_Services(services), m_Ticks(ticks ? std::move(ticks) : TickSource(SystemTicks)),
      m_FrameBuffer(CLUSTER_SIZE) {

  SetupControls();
}

CPlayerWin::~CPlayerWin() { Stop(); }

void CPlayerWin::SetupControls() {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromLatin1(PLAYER_CAPTION));
  setFont(DialogFont());
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  m_PictureBox = new CPictureBox(this);
  // The template's height in the canvas's 5:4 shape.
  m_PictureBox->setFixedSize(units.ToPixelsY(132) * PLAYER_CANVAS_WIDTH / PLAYER_CANVAS_HEIGHT, units.ToPixelsY(132));
  m_Slider = new QSlider(Qt::Horizontal, this);
  m_Slider->setTickPosition(QSlider::NoTicks);
  m_Slider->setMinimumWidth(units.ToPixelsX(196));
  auto makeButton = [&](int id) {
    auto* button = new QPushButton(this);
    button->setMinimumWidth(units.ToPixelsX(50));
    // Keeps Enter from pressing one of these buttons by default.
    button->setAutoDefault(false);
    button->setObjectName(QString::number(id));
    return button;
  };
  m_PlayButton = makeButton(ID_PLAYER_PLAY);
  m_StopButton = makeButton(ID_PLAYER_STOP);
  m_CloseButton = makeButton(ID_PLAYER_CLOSE);
  m_Readout = new QLabel(this);
  m_Readout->setAlignment(Qt::AlignCenter);
  m_Readout->setTextFormat(Qt::PlainText);
  m_PictureBox->setObjectName(QString::number(ID_PLAYER_PICTURE));
  m_Slider->setObjectName(QString::number(ID_PLAYER_SLIDER));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(units.ToPixelsX(8), units.ToPixelsY(8), units.ToPixelsX(8), units.ToPixelsY(6));
  // Ties the window to the layout's size, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(m_PictureBox, 0, Qt::AlignHCenter);
  layout->addWidget(m_Slider);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_PlayButton);
  buttons->addWidget(m_StopButton);
  buttons->addWidget(m_Readout, 1);
  buttons->addWidget(m_CloseButton);
  layout->addLayout(buttons);
  // The player's keys work whichever control has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  installEventFilter(this);

  connect(m_PlayButton, &QPushButton::clicked, this, &CPlayerWin::Play);
  connect(m_StopButton, &QPushButton::clicked, this, &CPlayerWin::Stop);
  connect(m_CloseButton, &QPushButton::clicked, this, &CPlayerWin::reject);
  connect(m_Slider, &QSlider::valueChanged, this, &CPlayerWin::OnHScroll);
}

QPushButton* CPlayerWin::Button(int id) const {
  switch (id) {
    case ID_PLAYER_PLAY: return m_PlayButton;
    case ID_PLAYER_STOP: return m_StopButton;
    case ID_PLAYER_CLOSE: return m_CloseButton;
    default: return nullptr;
  }
}

// The source is not owned and must outlive the player. An empty clip gives last frame -1, below
// the first.
void CPlayerWin::SetFileSource(CDvSource& source) {
  m_FromFile = true;
  m_Source = &source;
  m_FirstFrame = 0;
  m_LastFrame = source.GetFrameCount() - 1;
}

void CPlayerWin::SetCardSource(CCardSession& card, std::int32_t startCluster, std::int32_t clusterCount) {
  m_FromFile = false;
  m_Card = &card;
  m_StartCluster = startCluster;
  // Cluster 0 holds the title frame, which the player never shows.
  m_FirstFrame = 1;
  // Frame numbers are cluster offsets within the clip: 100 clusters give frames 1 to 99. A clip
  // with only its title cluster ends at 0, before its first frame.
  m_LastFrame = clusterCount - 1;
}

void CPlayerWin::showEvent(QShowEvent* event) {
  if (!m_Initialised) OnInitDialog();
  QDialog::showEvent(event);
}

void CPlayerWin::OnInitDialog() {
  m_Initialised = true;
  m_PlayButton->setText(QString::fromStdString(m_Services.texts.LoadText(ID_PLAYER_PLAY)));
  m_StopButton->setText(QString::fromStdString(m_Services.texts.LoadText(ID_PLAYER_STOP)));
  m_CloseButton->setText(QString::fromStdString(m_Services.texts.LoadText(ID_PLAYER_CLOSE)));
  // ">", "[]" and "X" read out as words.
  SetPlayerAccessibleTexts(m_Services.texts, *this);
  // The canvas must exist first, since the picture box ignores pictures without one.
  m_PictureBox->CreateCanvas(PLAYER_CANVAS_WIDTH, PLAYER_CANVAS_HEIGHT);
  m_PictureBox->ShowPicture(nullptr);
  {
    // Setting the range must not count as a move of the slider.
    QSignalBlocker blocker(m_Slider);
    // A clip without frames gets a one-position slider at its first frame and shows nothing.
    m_Slider->setRange(m_FirstFrame, HasFrames() ? m_LastFrame : m_FirstFrame);
    m_Slider->setValue(m_FirstFrame);
  }
  UpdateButtons();
  // Called directly, because the blocked slider did not trigger the first frame.
  if (HasFrames()) ShowFrame(m_FirstFrame);
  m_Readout->setText(GetReadout());
  m_Slider->setFocus();
}

// Fills m_FrameBuffer with one frame. On a card the index is added to the start cluster, so frame
// 1 of a clip at cluster 500 is cluster 501. A failed file read only returns false; a failed card
// read also reports the failure and stops playback.
bool CPlayerWin::ReadFrame(std::int32_t index) {
  if (m_FromFile) return m_Source != nullptr && m_Source->ReadFrame(index, m_FrameBuffer.data());
  if (m_Card == nullptr) return false;
  if (m_Card->m_Disk.ReadCluster(m_StartCluster + index, m_FrameBuffer.data())) return true;
  // One message: playing on would show it again for every frame.
  m_Card->ReportCardFailure();
  Stop();
  return false;
}

// When reading or decoding fails, the previous picture stays, but the current frame and readout
// still move on, so position and playback do not stick at a bad frame.
void CPlayerWin::ShowFrame(std::int32_t index) {
  if (ReadFrame(index)) {
    // Recreated at full size for each frame, as the halving below shrinks it.
    m_Decoded.Create(DV_WIDTH, DV_HEIGHT);
    if (m_Services.codec->DecodeDvFrame(m_FrameBuffer.data(), m_Decoded.GetBits()) == MEDIA_DONE) {
      while (m_Decoded.GetWidth() > PLAYER_CANVAS_WIDTH) m_Decoded.Halve();
      m_PictureBox->GetPicture().Blit(m_Decoded, 0, 0, PLAYER_CANVAS_WIDTH, PLAYER_CANVAS_HEIGHT, 0, 0,
                                      BlitMode::COPY);
      // Draws at once rather than waiting for the event loop, which may be late during playback.
      m_PictureBox->repaint();
    }
  }
  m_CurrentFrame = index;
  m_Readout->setText(GetReadout());
}

QString CPlayerWin::GetReadout() const {
  // Frame numbers and times count from the first frame the player shows (a card clip's frame 1).
  int frame = HasFrames() ? m_CurrentFrame - m_FirstFrame : 0;
  int seconds = frame / FRAMES_PER_SECOND;
  // The last part is a frame count, not hundredths: at F frames a second, frame 61 * F + 3 reads
  // 01:01.03.
  QString time = QString::asprintf("%02d:%02d.%02d", seconds / 60, seconds % 60, frame % FRAMES_PER_SECOND);
  return QString::fromStdString(m_Services.texts.FormatText(PLAYER_READOUT_TEXT, time.toUtf8().constData(), frame));
}

void CPlayerWin::GoToFrame(std::int32_t index) {
  // Also protects std::clamp, which requires the lower bound not to exceed the upper one.
  if (!HasFrames()) return;
  Stop();
  // The slider's move shows the frame.
  m_Slider->setValue(std::clamp(index, m_FirstFrame, m_LastFrame));
}

// Returns true for each key it knows, even when the position cannot move, so that the focused
// control does not handle the key as well.
bool CPlayerWin::OnKey(int key) {
  switch (key) {
    case Qt::Key_Space:
      if (m_Playing) {
        Stop();
      } else {
        Play();
      }
      return true;
    case Qt::Key_Left: GoToFrame(m_CurrentFrame - 1); return true;
    case Qt::Key_Right: GoToFrame(m_CurrentFrame + 1); return true;
    case Qt::Key_Home: GoToFrame(m_FirstFrame); return true;
    case Qt::Key_End: GoToFrame(m_LastFrame); return true;
    default: return false;
  }
}

bool CPlayerWin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ignoring the keypad flag lets keypad arrows work too; combinations with Shift, Ctrl or Alt
    // pass through. A handled Space never reaches a focused button, which it would otherwise
    // press.
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && OnKey(key->key())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CPlayerWin::Play() {
  // A clip without frames has nothing to play.
  if (m_Playing || !HasFrames()) return;
  m_Playing = true;
  UpdateButtons();
  // Play at the end of the clip starts again from the first frame.
  if (m_CurrentFrame == m_LastFrame) {
    ShowFrame(m_FirstFrame);
    QSignalBlocker blocker(m_Slider);
    m_Slider->setValue(m_FirstFrame);
  }
  // Taken after any rewind, so the time spent showing the first frame does not count as playing
  // time.
  m_StartTick = m_Ticks();
  m_StartFrame = m_CurrentFrame;
  // A precise timer, because Qt's default coarse timers may be off by several percent.
  m_Timer = startTimer(PLAYER_FRAME_PERIOD_MS, Qt::PreciseTimer);
}

// Does nothing when not playing, so the destructor, done and GoToFrame can call it freely.
void CPlayerWin::Stop() {
  if (!m_Playing) return;
  if (m_Timer != 0) {
    killTimer(m_Timer);
    m_Timer = 0;
  }
  m_Playing = false;
  UpdateButtons();
}

void CPlayerWin::UpdateButtons() {
  m_PlayButton->setEnabled(!m_Playing);
  m_Slider->setEnabled(!m_Playing);
  m_StopButton->setEnabled(m_Playing);
}

void CPlayerWin::OnTimer() {
  // A slow frame delays the next tick; a tick that arrives inside one (a message box) is dropped.
  if (!m_Playing || m_InTimer) return;
  // Drops ticks delivered while ShowFrame is still running, so frames are never read or decoded
  // inside one another.
  m_InTimer = true;
  // The frame follows the clock, not the ticks, so a slow fetch skips frames instead of running slow.
  std::int64_t elapsed = std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(m_Ticks() - m_StartTick)));
  // Starting at frame 10, three and a half periods later gives frame 13.
  std::int64_t frame = m_StartFrame + elapsed / PLAYER_FRAME_PERIOD_MS;
  // A late tick may overshoot the end; limiting it shows the last frame and lets the test below
  // stop playback.
  if (frame > m_LastFrame) frame = m_LastFrame;
  ShowFrame(static_cast<std::int32_t>(frame));
  {
    QSignalBlocker blocker(m_Slider);
    m_Slider->setValue(m_CurrentFrame);
  }
  if (m_CurrentFrame == m_LastFrame) Stop();
  m_InTimer = false;
}

void CPlayerWin::OnHScroll() {
  int position = m_Slider->value();
  // Skips a second read and decode when the slider already stands at the frame shown.
  if (position != m_CurrentFrame) ShowFrame(position);
}

void CPlayerWin::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_Timer) {
    OnTimer();
    return;
  }
  QDialog::timerEvent(event);
}

// The close button's reject ends here too, so playback stops however the dialog finishes.
void CPlayerWin::done(int result) {
  // The timer must not tick into a closed window.
  Stop();
  QDialog::done(result);
}

// The player lives on the stack and refers to the session's clip, so run must not return before
// the dialog is finished.
void OnPreview(QWidget* parent, CCardSession& session, const DialogRunner& run) {
  CPlayerWin player(session.Services(), parent);
  player.SetFileSource(session.m_Clip);
  run(player);
}

void PreviewSlot(QWidget* parent, CCardSession& session, int slot, const DialogRunner& run) {
  // Does nothing, without a message, unless the codec check passes, the card is open and the slot
  // holds a clip. The slot's entry is read only after these tests.
  if (!session.Services().codec->IsDirectX8Present() || !session.m_Disk.m_Open || !session.IsSlotUsed(slot)) return;
  const SlotInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  CPlayerWin player(session.Services(), parent);
  // Start and length are in clusters, and the length includes the title cluster that SetCardSource
  // leaves out.
  player.SetCardSource(session, info.start, info.length);
  run(player);
}
