#include "ui/CMainWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "app/Log.h"
#include "app/Profile.h"
#include "app/Texts.h"
#include "ops/CardDiscovery.h"
#include "ops/ClipOpening.h"
#include "ops/ClipReading.h"
#include "ops/ClipWriting.h"
#include "ops/ClockTransfer.h"
#include "ops/SlotViews.h"
#include "ops/WriteVerification.h"
#include "platform/CUdevMonitor.h"
#include "ui/CardMenu.h"
#include "ui/CElidedLabel.h"
#include "ui/CPictureBox.h"
#include "ui/CPlayerWin.h"
#include "ui/CSlotList.h"
#include "ui/CWizClock.h"
#include "ui/MainWinLayout.h"
#include "ui/QtTranslation.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int PREVIEW_CANVAS_WIDTH = 180;
constexpr int PREVIEW_CANVAS_HEIGHT = 144;
constexpr int NOT_FORMATTED_TEXT = 10035;
// The free-space label leaves out the directory's own share of the data area.
constexpr int RESERVED_FREE_CLUSTERS = 9;
// A window that shows without painting (minimised) still discovers its cards.
constexpr int UNPAINTED_DISCOVERY_MS = 250;

// Only the program sets the Loop button's check state: a click reports, it does not toggle.
class CLoopButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void nextCheckState() override {}
};

QIcon MakeApplicationIcon() {
  // 16 x 16: a memory card with a play mark.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.setBrush(QColor(0, 0, 128));
  painter.drawPolygon(QPolygon({{2, 1}, {11, 1}, {14, 4}, {14, 15}, {2, 15}}));
  painter.setBrush(Qt::yellow);
  painter.setPen(Qt::NoPen);
  painter.drawPolygon(QPolygon({{6, 6}, {11, 9}, {6, 12}}));
  painter.end();
  return QIcon(pixmap);
}

bool IsSwallowedKey(const QKeyEvent* event) {
  int key = event->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
}  // namespace

CMainWin::CMainWin(IDriveAccess* drives, IFileDialogs* dialogs)
    : QDialog(nullptr), m_Session(*this, drives), m_FileDialogs(dialogs) {
  m_Session.m_Journals = &m_StateFolder;
  if (m_FileDialogs == nullptr) {
    m_OwnDialogs = std::make_unique<CQtFileDialogs>(this);
    m_FileDialogs = m_OwnDialogs.get();
  }
  SetMessageSink(this);
  SetupControls();
  SetupConnections();
  OnInitDialog();
}

CMainWin::~CMainWin() {
  OnDestroy();
  if (GetMessageSink() == this) SetMessageSink(nullptr);
  qApp->removeEventFilter(this);
  while (m_WaitCursorDepth > 0) SetWaitCursor(false);
}

QWidget* CMainWin::Control(int id) const {
  auto found = m_Controls.find(id);
  return found == m_Controls.end() ? nullptr : found->second;
}

QWidget* CMainWin::CreateControl(const ControlTemplate& control) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::BUTTON:
      widget = new QPushButton(this);
      break;
    case ControlKind::CHECK_BUTTON:
      m_Loop = new CLoopButton(this);
      m_Loop->setCheckable(true);
      widget = m_Loop;
      break;
    case ControlKind::LABEL:
    case ControlKind::SUNKEN_LABEL:
    case ControlKind::PERCENT_LABEL: {
      // The clip file name keeps both its ends when it is too long.
      auto* label = control.id == ID_CLIP_NAME ? new CElidedLabel(this) : new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      if (control.kind == ControlKind::SUNKEN_LABEL) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
      } else if (control.kind == ControlKind::PERCENT_LABEL) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_Percent = label;
      }
      widget = label;
      break;
    }
    case ControlKind::PICTURE_BOX:
      widget = new CPictureBox(this);
      (control.id == ID_PREVIEW_BOX ? m_PreviewBox : m_ClockBox) = static_cast<CPictureBox*>(widget);
      break;
    case ControlKind::GROUP_BOX:
      widget = new QGroupBox(this);
      break;
    case ControlKind::DROP_DOWN: {
      auto* list = new QComboBox(this);
      (control.id == ID_CARD_LIST ? m_CardList : m_LanguageList) = list;
      widget = list;
      break;
    }
    case ControlKind::SLOT_LIST:
      m_SlotList = new CSlotList(this);
      widget = m_SlotList;
      break;
    case ControlKind::PROGRESS:
      m_Progress = new QProgressBar(this);
      m_Progress->setTextVisible(false);
      widget = m_Progress;
      break;
  }
  widget->setObjectName(QString::number(control.id));
  if (auto* button = qobject_cast<QPushButton*>(widget)) button->setAutoDefault(false);
  return widget;
}

void CMainWin::SetupControls() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    QWidget* widget = CreateControl(control);
    QRect place = units.ToPixels(control.x, control.y, control.width, control.height);
    // A drop-down's template height is its open list; the closed box keeps its own height.
    if (control.kind == ControlKind::DROP_DOWN) place.setHeight(widget->sizeHint().height());
    widget->setGeometry(place);
    m_Controls[control.id] = widget;
    if (control.kind == ControlKind::GROUP_BOX) {
      // Group boxes frame the controls around them; they must neither cover them nor take their clicks.
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget->lower();
    } else if (widget->focusPolicy() != Qt::NoFocus) {
      if (previous != nullptr) setTabOrder(previous, widget);
      previous = widget;
    }
  }
  for (int id : {ID_OPEN_CLIP, ID_PREVIEW, ID_WRITE_CLIP, ID_READ_CLIP, ID_CREATE_CLOCK, ID_WRITE_CLOCK,
                 ID_READ_CLOCK, ID_CARD_LIST, ID_REFRESH, ID_FORMAT, ID_PREVIEW_CLIP, ID_DELETE_CLIP,
                 ID_LANGUAGE_LIST}) {
    SetEnabled(id, false);
  }
  for (int id : {ID_PROGRESS, ID_PERCENT, ID_ABORT}) Control(id)->hide();
  for (const char* name : LANGUAGE_NAMES) m_LanguageList->addItem(QString::fromUtf8(name));
  m_TemplateSize = QSize(units.ToPixelsX(MAIN_WINDOW_WIDTH_DU), units.ToPixelsY(MAIN_WINDOW_HEIGHT_DU));
  resize(m_TemplateSize);
  setMinimumSize(units.ToPixelsX(MINIMUM_WIDTH_DU), units.ToPixelsY(MINIMUM_HEIGHT_DU));
}

void CMainWin::SetupConnections() {
  auto onClick = [this](int id, auto handler) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, handler);
  };
  onClick(ID_OPEN_CLIP, [this] { OnOpenClip(m_Session); });
  onClick(ID_PREVIEW, [this] { RunPlayer(m_Session.m_ClipPath); });
  onClick(ID_WRITE_CLIP, [this] { OnWriteClip(m_Session); });
  onClick(ID_READ_CLIP, [this] { OnReadClip(m_Session); });
  onClick(ID_CREATE_CLOCK, [this] { OnCreateClock(); });
  onClick(ID_WRITE_CLOCK, [this] { OnWriteClockFromFile(m_Session); });
  onClick(ID_READ_CLOCK, [this] { OnReadClockToFile(m_Session); });
  onClick(ID_REFRESH, [this] { Rediscover(); });
  onClick(ID_FORMAT, [this] { OnFormat(m_Session); });
  onClick(ID_PREVIEW_CLIP, [this] { OnPreviewClip(); });
  onClick(ID_DELETE_CLIP, [this] { OnDeleteClip(m_Session); });
  onClick(ID_LOOP, [this] { OnLoop(); });
  onClick(ID_ABORT, [this] { m_Session.RequestAbort(); });
  connect(m_CardList, &QComboBox::currentIndexChanged, this,
          [this](int index) {
            OnCardSelectionChanged(m_Session, index);
            OfferAtRiskCheck(m_Session);
          });
  connect(m_LanguageList, &QComboBox::currentIndexChanged, this, &CMainWin::OnLanguageChanged);
  m_CardList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_CardList, &QWidget::customContextMenuRequested, this, &CMainWin::OnCardListMenu);

  connect(m_SlotList, &QListWidget::itemSelectionChanged, this, &CMainWin::UpdateSelectionControls);
  connect(m_SlotList, &QListWidget::itemChanged, this, &CMainWin::UpdateSelectionControls);
  connect(m_SlotList, &QListWidget::itemDoubleClicked, this, &CMainWin::OnPreviewClip);
  connect(m_SlotList, &CSlotList::DeleteRequested, this, [this] { OnDeleteClip(m_Session); });
  connect(m_SlotList, &CSlotList::LoopRequested, this, &CMainWin::OnLoop);
  m_SlotList->m_IsSlotUsed = [this](int slot) { return m_Session.IsSlotUsed(slot); };
  m_SlotList->m_MoveSlot = [this](int source, int target) { MoveSlot(m_Session, source, target); };

  m_DiscoveryTimer.setSingleShot(true);
  connect(&m_DiscoveryTimer, &QTimer::timeout, this, &CMainWin::OnStartTimer);
  // Enter and Escape are filtered before any control of this window sees them.
  qApp->installEventFilter(this);
}

void CMainWin::OnInitDialog() {
  LogMessage("CMainWin::OnInitDialog()");
  {
    QSignalBlocker blocker(m_LanguageList);
    m_LanguageList->setCurrentIndex(ApplyStartLanguage());
  }
  SetCaptions();
  setWindowIcon(MakeApplicationIcon());
  for (CPictureBox* box : {m_PreviewBox, m_ClockBox}) {
    box->CreateCanvas(PREVIEW_CANVAS_WIDTH, PREVIEW_CANVAS_HEIGHT);
    box->ShowPicture(nullptr);
  }
  for (int slot = 0; slot < SLOT_ROWS; ++slot) UpdateSlotLabel(slot);
  // Before the saved layout is applied, so that a restored size moves the controls from the template.
  m_PreviousWidth = m_TemplateSize.width();
  m_PreviousHeight = m_TemplateSize.height();
  LoadConfig();
  // The discovery timer starts at the first paint (or soon after the window shows, should it not
  // paint): the window is on screen before the thumbnails and the clock preview are read.
  m_DiscoveryDue = true;
}

void CMainWin::OnDestroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  SaveConfig();
  LogMessage("CMainWin::OnDestroy()");
}

void CMainWin::LoadConfig() {
  int left = GetProfileInt("Layout", "Left", -1);
  int top = GetProfileInt("Layout", "Top", -1);
  int width = GetProfileInt("Layout", "Width", -1);
  int height = GetProfileInt("Layout", "Height", -1);
  if (left != -1 && top != -1) {
    setGeometry(left, top, width > 0 ? width : m_TemplateSize.width(),
                height > 0 ? height : m_TemplateSize.height());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(m_TemplateSize.width() / 2, m_TemplateSize.height() / 2));
  }
  if (GetProfileInt("Layout", "Maximized", 0) != 0) setWindowState(windowState() | Qt::WindowMaximized);
  m_Session.m_ClipPath = GetProfileString("General", "File", "");
}

void CMainWin::SaveConfig() {
  bool maximized = isMaximized();
  QRect normal = (maximized || isFullScreen()) ? normalGeometry() : geometry();
  // One replacement of the settings file for all six keys.
  WriteProfileEntries({{"Layout", "Left", std::to_string(normal.left())},
                       {"Layout", "Top", std::to_string(normal.top())},
                       {"Layout", "Width", std::to_string(normal.width())},
                       {"Layout", "Height", std::to_string(normal.height())},
                       {"Layout", "Maximized", maximized ? "1" : "0"},
                       {"General", "File", m_Session.m_ClipPath}});
}

void CMainWin::SetCaptions() {
  // Message boxes, the wizard and the file dialogs made from now on take Qt's texts in this language.
  UseQtTranslation(GetLanguage());
  setWindowTitle(QString::fromStdString(LoadText(APPLICATION_TITLE_ID)));
  for (int id : CAPTION_CONTROL_IDS) {
    QString text = QString::fromStdString(LoadText(id));
    QWidget* widget = Control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(text);
    }
  }
}

void CMainWin::SetEnabled(int id, bool on) {
  if (QWidget* widget = Control(id)) widget->setEnabled(on);
}

bool CMainWin::IsClipOpen() const { return m_Session.m_Clip.IsOpen(); }

bool CMainWin::IsSelectedSlotUsable(int slot) const {
  return !m_Session.m_Busy && slot >= 0 && m_Session.IsCardReady() && m_Session.IsSlotUsed(slot);
}

void CMainWin::UpdateControls() {
  const CDisk& disk = m_Session.m_Disk;
  bool busy = m_Session.m_Busy;
  if (m_SessionEnding && !busy) QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
  bool ready = m_Session.IsCardReady();
  bool clipOpen = IsClipOpen();
  auto setText = [this](int id, const std::string& text) {
    static_cast<QLabel*>(Control(id))->setText(QString::fromStdString(text));
  };
  static_cast<CElidedLabel*>(Control(ID_CLIP_NAME))
      ->SetFullText(QString::fromStdString(clipOpen ? std::filesystem::path(m_Session.m_ClipPath).stem().string() : ""));
  setText(ID_CLIP_DURATION, clipOpen ? FormatDuration(m_Session.m_Clip.GetFrameCount(), false) : "");
  setText(ID_CAPACITY, disk.m_Open ? FormatDuration(disk.m_TotalClusters, false) : "");
  if (ready) {
    setText(ID_FREE, FormatDuration(std::max(0, disk.m_FreeClusters - RESERVED_FREE_CLUSTERS), false));
  } else {
    setText(ID_FREE, disk.m_Open ? LoadText(NOT_FORMATTED_TEXT) : "");
  }
  for (int slot = 0; slot < SLOT_ROWS; ++slot) UpdateSlotLabel(slot);
  SetEnabled(ID_CARD_LIST, !busy && !m_Session.m_NoCard);
  SetEnabled(ID_FORMAT, !busy && disk.m_Open && disk.m_TotalClusters != 0);
  SetEnabled(ID_WRITE_CLIP, !busy && clipOpen && ready);
  SetEnabled(ID_OPEN_CLIP, !busy);
  SetEnabled(ID_PREVIEW, IsDirectX8Present() && !busy && clipOpen);
  SetEnabled(ID_REFRESH, !busy && !m_Session.m_RefreshLock);
  SetEnabled(ID_SLOT_LIST, !busy && ready);
  UpdateSelectionControls();
}

void CMainWin::UpdateSelectionControls() {
  int slot = GetSelectedSlot();
  bool usable = IsSelectedSlotUsable(slot);
  for (int id : {ID_DELETE_CLIP, ID_PREVIEW_CLIP, ID_READ_CLIP}) SetEnabled(id, usable);
  SetEnabled(ID_LOOP, usable && slot != 0);
  bool looping = usable && m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].loop != 0;
  m_Loop->setChecked(looping);
  bool ready = !m_Session.m_Busy && m_Session.IsCardReady();
  for (int id : {ID_CREATE_CLOCK, ID_WRITE_CLOCK, ID_READ_CLOCK}) SetEnabled(id, ready);
  SetEnabled(ID_LANGUAGE_LIST, !m_Session.m_Busy);
}

void CMainWin::OnStartTimer() {
  m_DiscoveryDue = false;
  m_DiscoveryTimer.stop();
  DiscoverCards(m_Session, false);
  OfferAtRiskCheck(m_Session);
}

// Opening a card whose clip an interrupted move put at risk names it; the window then offers to
// compare it with its file.
void CMainWin::Rediscover() {
  DiscoverCards(m_Session, true);
  OfferAtRiskCheck(m_Session);
}

void CMainWin::OnDeviceChange(int eventCode, int eventData) {
  LogMessage("CMainWin::OnDeviceChange() = %d, %d", eventCode, eventData);
  if ((eventCode == DEVICE_ARRIVAL || eventCode == DEVICE_REMOVE_COMPLETE) && !m_Session.m_Busy) Rediscover();
}

bool CMainWin::StartDeviceMonitor() {
  auto monitor = std::make_unique<CUdevMonitor>();
  if (!monitor->Start([this](int code, int data) { OnDeviceChange(code, data); })) return false;
  m_DeviceMonitor = std::move(monitor);
  m_DeviceNotifier = new QSocketNotifier(m_DeviceMonitor->GetHandle(), QSocketNotifier::Read, this);
  connect(m_DeviceNotifier, &QSocketNotifier::activated, this, [this] { m_DeviceMonitor->ProcessEvents(); });
  return true;
}

void CMainWin::OnLoop() {
  int slot = GetSelectedSlot();
  if (slot <= 0 || !m_Session.IsSlotUsed(slot)) return;
  bool looping = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].loop != 0;
  OnLoopToggled(m_Session, !looping);
  UpdateSlotLabel(slot);
}

void CMainWin::OnPreviewClip() {
  int slot = GetSelectedSlot();
  if (slot >= 0) PreviewSlot(slot);
}

void CMainWin::OnCreateClock() {
  ClockInputs inputs;
  if (RunClockWizard(inputs)) CreateClock(m_Session, inputs);
}

void CMainWin::OnLanguageChanged(int index) {
  ApplyLanguageChoice(index);
  SetCaptions();
  Rediscover();
}

void CMainWin::OnCardListMenu(const QPoint& point) {
  if (m_Session.m_Busy) return;
  QMenu menu(this);
  FillCardMenu(menu, m_Session);
  if (QAction* chosen = RunContextMenu(menu, m_CardList->mapToGlobal(point))) RunCardMenuAction(*chosen, m_Session);
}

QAction* CMainWin::RunContextMenu(QMenu& menu, const QPoint& at) { return menu.exec(at); }

void CMainWin::RunPlayer(const std::string&) {
  ::OnPreview(this, m_Session, [this](QDialog& dialog) { return RunModalDialog(dialog); });
}

void CMainWin::PreviewSlot(int slot) {
  ::PreviewSlot(this, m_Session, slot, [this](QDialog& dialog) { return RunModalDialog(dialog); });
}

bool CMainWin::RunClockWizard(ClockInputs& inputs) {
  return RunCreateClockWizard(this, *m_FileDialogs, inputs, [this](QDialog& dialog) { return RunModalDialog(dialog); });
}

int CMainWin::RunModalDialog(QDialog& dialog) { return dialog.exec(); }

// CHost

bool CMainWin::PickFile(FileDialog which, std::string& path) {
  return m_FileDialogs->Run(GetFileDialogSpec(which), path);
}

void CMainWin::ShowProgress(bool visible, std::uint32_t total) {
  if (visible) {
    m_Progress->setRange(0, static_cast<int>(std::min<std::uint32_t>(total, INT_MAX)));
    m_Progress->setValue(0);
  }
  for (int id : {ID_PROGRESS, ID_PERCENT, ID_ABORT}) Control(id)->setVisible(visible);
}

void CMainWin::SetProgressPosition(std::uint32_t position) {
  m_Progress->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT_MAX)));
}

void CMainWin::SetProgressPercent(int percent) { m_Percent->setText(QString::asprintf("%d %%", percent)); }

void CMainWin::ProcessEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Every later phase of the operation stops too, not only the one running when the session ended.
  if (m_SessionEnding) m_Session.RequestAbort();
}

void CMainWin::EndSession() {
  m_SessionEnding = true;
  m_Session.RequestAbort();
  if (!m_Session.m_Busy) close();
}

void CMainWin::SetWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_WaitCursorDepth;
  } else if (m_WaitCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --m_WaitCursorDepth;
  }
}

void CMainWin::UpdateThumbnail(int slot) {
  CPicture thumbnail;
  switch (ReadThumbnail(m_Session, slot, thumbnail)) {
    case ThumbnailResult::BLANK:
      m_SlotList->SetThumbnail(slot, nullptr);
      break;
    case ThumbnailResult::LOADED:
      m_SlotList->SetThumbnail(slot, &thumbnail);
      break;
    case ThumbnailResult::KEEP_OLD:
      break;
  }
}

void CMainWin::UpdateSlotLabel(int slot) { m_SlotList->SetLabel(slot, GetSlotLabel(m_Session, slot)); }

void CMainWin::ClearSlotSelection(int slot) { m_SlotList->ClearSlotSelection(slot); }

void CMainWin::ScrollToSlot(int slot) {
  if (QListWidgetItem* item = m_SlotList->item(slot)) m_SlotList->scrollToItem(item);
}

int CMainWin::GetSelectedSlot() { return m_SlotList->GetSelectedSlot(); }

void CMainWin::ShowCardList(const std::vector<CardListItem>& items, int selected) {
  QSignalBlocker blocker(m_CardList);
  m_CardList->clear();
  for (const CardListItem& item : items) m_CardList->addItem(QString::fromStdString(item.text), item.drive);
  m_CardList->setCurrentIndex(selected);
}

void CMainWin::ShowClipPreview(const CPicture* picture) { m_PreviewBox->ShowPicture(picture); }

void CMainWin::ShowClockPreview(const CPicture* picture) { m_ClockBox->ShowPicture(picture); }

// IMessageSink

int CMainWin::ShowMessageBox(int, MsgKind kind, const std::string& text, const std::string& title) {
  // Nobody is there to answer at the end of the session.
  if (m_SessionEnding) return kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO ? ID_NO : ID_OK;
  QMessageBox box(this);
  box.setWindowTitle(QString::fromStdString(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  bool question = kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO;
  switch (kind) {
    case MsgKind::ERROR: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::WARNING: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::INFORMATION: box.setIcon(QMessageBox::Information); break;
    case MsgKind::QUESTION:
    case MsgKind::QUESTION_DEFAULT_NO: box.setIcon(QMessageBox::Question); break;
  }
  if (question) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(kind == MsgKind::QUESTION ? QMessageBox::Yes : QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
  int pressed = RunMessageBox(box);
  if (!question) return ID_OK;
  return pressed == QMessageBox::Yes ? ID_YES : ID_NO;
}

int CMainWin::RunMessageBox(QMessageBox& box) { return box.exec(); }

// Window events

void CMainWin::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  int width = this->width();
  int height = this->height();
  if (width <= 1 || height <= 1 || m_PreviousWidth == -1 || m_PreviousHeight == -1) return;
  int dx = width - m_PreviousWidth;
  int dy = height - m_PreviousHeight;
  if (dx == 0 && dy == 0) return;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    if (control.anchors == 0) continue;
    QWidget* widget = Control(control.id);
    widget->setGeometry(ApplyAnchors(widget->geometry(), control.anchors, dx, dy));
  }
  update();
  m_PreviousWidth = width;
  m_PreviousHeight = height;
}

void CMainWin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_DiscoveryDue && !m_DiscoveryTimer.isActive()) m_DiscoveryTimer.start(UNPAINTED_DISCOVERY_MS);
}

void CMainWin::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Queued behind this paint: the frame reaches the screen before the discovery starts.
  if (m_DiscoveryDue) {
    m_DiscoveryDue = false;
    m_DiscoveryTimer.start(1);
  }
}

void CMainWin::closeEvent(QCloseEvent* event) {
  // Closing in the middle of a card operation would leave it half done.
  if (m_Session.m_Busy) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CMainWin::reject() {
  if (!m_Session.m_Busy) QDialog::reject();
}

bool CMainWin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this && IsSwallowedKey(static_cast<QKeyEvent*>(event))) {
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
