#include "ui/CMainWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGridLayout>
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
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CardDiscovery.h"
#include "ops/ClipOpening.h"
#include "ops/ClipReading.h"
#include "ops/ClipWriting.h"
#include "ops/ClockTransfer.h"
#include "ops/SlotViews.h"
#include "ops/WriteVerification.h"
#include "platform/CUdevMonitor.h"
#include "ui/AccessibleTexts.h"
#include "ui/CardMenu.h"
#include "ui/CElidedLabel.h"
#include "ui/CPictureBox.h"
#include "ui/CPlayerWin.h"
#include "ui/CRecoveryHint.h"
#include "ui/CSlotList.h"
#include "ui/CWizClock.h"
#include "ui/MainWinLayout.h"
#include "ui/Mnemonics.h"
#include "ui/QtTranslation.h"
#include "ui/WindowPlacement.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int PREVIEW_CANVAS_WIDTH = 180;
constexpr int PREVIEW_CANVAS_HEIGHT = 144;
// The free-space label leaves out the directory's own share of the data area.
constexpr int RESERVED_FREE_CLUSTERS = 9;
// A window that shows without painting (minimised) still discovers its cards.
constexpr int UNPAINTED_DISCOVERY_MS = 250;
// Device events closer together than this are one change (a reader announces its disk and its
// medium one after the other).
constexpr int DEVICE_SETTLE_MS = 300;

// A push button that prefers its template width but may shrink to what its caption needs.
class CTemplateButton : public QPushButton {
public:
  CTemplateButton(int preferredWidth, QWidget* parent) : QPushButton(parent), m_PreferredWidth(preferredWidth) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    QSize hint = QPushButton::sizeHint();
    return QSize(std::max(hint.width(), m_PreferredWidth), hint.height());
  }
  QSize minimumSizeHint() const override { return QPushButton::sizeHint(); }

private:
  int m_PreferredWidth;
};

// Only the program sets the Loop button's check state: a click reports, it does not toggle.
class CLoopButton : public CTemplateButton {
public:
  using CTemplateButton::CTemplateButton;

protected:
  void nextCheckState() override {}
};

// The widest text of the percent label.
const char* const WIDEST_PERCENT = "100 %";
// Frame margins assumed until the window manager has framed the window: a title bar and borders.
const QMargins ASSUMED_FRAME(6, 32, 6, 6);

// The program's own icon: the installed theme's (rendered from the scalable icon), else the sizes a
// build renders beside its programs (build/share/icons), else a small drawn stand-in.
QIcon MakeApplicationIcon() {
  QIcon icon = QIcon::fromTheme(QStringLiteral("vintrel"));
  if (!icon.isNull()) return icon;
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/");
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString file = folder + QStringLiteral("vintrel-%1.png").arg(size);
    if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
  }
  if (!icon.isNull()) return icon;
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

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are listed.
bool IsSwallowedKey(const QKeyEvent* event) {
  int key = event->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
}  // namespace

CMainWin::CMainWin(IDriveAccess* drives, CServices& services, IFileDialogs* dialogs)
    : QDialog(nullptr), m_StateFolder(*services.files), m_Session(*this, drives, services), m_FileDialogs(dialogs) {
  m_Session.m_Journals = &m_StateFolder;
  if (m_FileDialogs == nullptr) {
    m_OwnDialogs = std::make_unique<CQtFileDialogs>(this);
    m_FileDialogs = m_OwnDialogs.get();
  }
  SetupControls();
  SetupConnections();
  OnInitDialog();
}

CMainWin::~CMainWin() {
  OnDestroy();
  qApp->removeEventFilter(this);
  while (m_WaitCursorDepth > 0) SetWaitCursor(false);
}

// Returns null for an id the template table did not create. SetEnabled accepts that, but
// SetupConnections, UpdateControls and resizeEvent use the result unchecked, so the ids they name
// must stay in MAIN_WINDOW_CONTROLS.
QWidget* CMainWin::Control(int id) const {
  auto found = m_Controls.find(id);
  return found == m_Controls.end() ? nullptr : found->second;
}

QWidget* CMainWin::CreateControl(const ControlTemplate& control) {
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::BUTTON:
      widget = new CTemplateButton(units.ToPixelsX(control.width), this);
      break;
    case ControlKind::CHECK_BUTTON:
      m_Loop = new CLoopButton(units.ToPixelsX(control.width), this);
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
        label->setMinimumWidth(std::max(units.ToPixelsX(control.width),
                                        label->fontMetrics().horizontalAdvance(QLatin1String(WIDEST_PERCENT)) + 4));
        m_Percent = label;
      }
      widget = label;
      break;
    }
    case ControlKind::PICTURE_BOX:
      widget = new CPictureBox(this);
      // The template's height, with the 5:4 shape of the canvas.
      widget->setFixedSize(units.ToPixelsY(control.height) * PREVIEW_CANVAS_WIDTH / PREVIEW_CANVAS_HEIGHT,
                           units.ToPixelsY(control.height));
      (control.id == ID_PREVIEW_BOX ? m_PreviewBox : m_ClockBox) = static_cast<CPictureBox*>(widget);
      break;
    case ControlKind::GROUP_BOX:
      widget = new QGroupBox(this);
      break;
    case ControlKind::DROP_DOWN: {
      auto* list = new QComboBox(this);
      // The card list is as wide as a card's entry ("CARD1  (in use)"), whichever cards come and go.
      if (control.id == ID_CARD_LIST) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(11);
      }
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
  if (control.kind == ControlKind::PROGRESS || control.kind == ControlKind::PERCENT_LABEL || control.id == ID_ABORT) {
    // The progress row keeps its room while hidden: the window does not jump at every operation.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
  }
  widget->setObjectName(QString::number(control.id));
  if (auto* button = qobject_cast<QPushButton*>(widget)) button->setAutoDefault(false);
  return widget;
}

void CMainWin::SetupControls() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : MAIN_WINDOW_CONTROLS) {
    QWidget* widget = CreateControl(control);
    m_Controls[control.id] = widget;
    if (control.kind != ControlKind::GROUP_BOX && widget->focusPolicy() != Qt::NoFocus) {
      if (previous != nullptr) setTabOrder(previous, widget);
      previous = widget;
    }
  }
  for (int id : {ID_OPEN_CLIP, ID_PREVIEW, ID_WRITE_CLIP, ID_READ_CLIP, ID_CREATE_CLOCK, ID_WRITE_CLOCK,
                 ID_READ_CLOCK, ID_CARD_LIST, ID_REFRESH, ID_FORMAT, ID_PREVIEW_CLIP, ID_DELETE_CLIP,
                 ID_LANGUAGE_LIST}) {
    SetEnabled(id, false);
  }
  m_Recovery = std::make_unique<CRecoveryHint>(*this, m_Session, [this](QDialog& dialog) { return RunModalDialog(dialog); });
  for (int id : {ID_PROGRESS, ID_PERCENT, ID_ABORT}) Control(id)->hide();
  for (const char* name : LANGUAGE_NAMES) m_LanguageList->addItem(QString::fromUtf8(name));
  SetupLayout();
}

QLayout* CMainWin::GroupLayout(int groupId, QLayout* layout) {
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  layout->setContentsMargins(units.ToPixelsX(6), units.ToPixelsY(2), units.ToPixelsX(6), units.ToPixelsY(4));
  layout->setSpacing(units.ToPixelsY(3));
  Control(groupId)->setLayout(layout);
  return layout;
}

void CMainWin::SetupLayout() {
  // The template's places as layouts: a left column of fixed width (the clip, then the clock), the
  // card and its clips to the right, which take every pixel the window grows by, and the progress row
  // across the bottom. Group boxes hold the controls they frame.
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  const int gap = units.ToPixelsY(4);
  const int buttonGap = units.ToPixelsY(2);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(units.ToPixelsX(4), units.ToPixelsY(4), units.ToPixelsX(4), units.ToPixelsY(4));
  root->setSpacing(gap);
  auto* body = new QHBoxLayout;
  body->setSpacing(units.ToPixelsX(8));
  root->addLayout(body, 1);

  auto* clipGrid = static_cast<QGridLayout*>(GroupLayout(2009, new QGridLayout));
  clipGrid->addWidget(Control(2010), 0, 0);
  clipGrid->addWidget(Control(ID_CLIP_NAME), 0, 1);
  clipGrid->addWidget(Control(2011), 1, 0);
  clipGrid->addWidget(Control(ID_CLIP_DURATION), 1, 1);
  clipGrid->addWidget(m_PreviewBox, 2, 0, 1, 2, Qt::AlignHCenter);
  clipGrid->addWidget(Control(ID_PREVIEW), 3, 0, 1, 2);
  clipGrid->setColumnStretch(1, 1);
  m_ClipColumn = new QVBoxLayout;
  m_ClipColumn->setSpacing(buttonGap);
  for (int id : {ID_LANGUAGE_LIST, ID_OPEN_CLIP, 2009, ID_WRITE_CLIP, ID_READ_CLIP}) {
    if (id == 2009 || id == ID_WRITE_CLIP) m_ClipColumn->addSpacing(gap - buttonGap);
    m_ClipColumn->addWidget(Control(id));
  }
  // The template's column width as the width both left columns prefer.
  m_ClipColumn->addSpacerItem(new QSpacerItem(units.ToPixelsX(136), 0, QSizePolicy::Preferred, QSizePolicy::Fixed));

  GroupLayout(2018, new QVBoxLayout)->addWidget(m_ClockBox);
  static_cast<QVBoxLayout*>(Control(2018)->layout())->setAlignment(m_ClockBox, Qt::AlignHCenter);
  m_ClockColumn = new QVBoxLayout;
  m_ClockColumn->setSpacing(buttonGap);
  m_ClockColumn->addWidget(Control(2018));
  m_ClockColumn->addSpacing(gap - buttonGap);
  for (int id : {ID_CREATE_CLOCK, ID_WRITE_CLOCK, ID_READ_CLOCK}) m_ClockColumn->addWidget(Control(id));
  m_ClockColumn->addSpacerItem(new QSpacerItem(units.ToPixelsX(136), 0, QSizePolicy::Preferred, QSizePolicy::Fixed));

  m_LeftArea = new QGridLayout;
  m_LeftArea->setSpacing(gap);
  body->addLayout(m_LeftArea, 0);

  auto* right = new QVBoxLayout;
  right->setSpacing(gap);
  body->addLayout(right, 1);
  auto* cardRow = new QHBoxLayout;
  for (int id : {2012, ID_CARD_LIST, ID_REFRESH}) cardRow->addWidget(Control(id));
  // Its mnemonic opens the card list.
  static_cast<QLabel*>(Control(2012))->setBuddy(m_CardList);
  cardRow->addStretch(1);
  right->addLayout(cardRow);
  auto* cardGrid = static_cast<QGridLayout*>(GroupLayout(2013, new QGridLayout));
  cardGrid->addWidget(Control(2014), 0, 0);
  cardGrid->addWidget(Control(ID_CAPACITY), 0, 1);
  cardGrid->addWidget(Control(2015), 1, 0);
  cardGrid->addWidget(Control(ID_FREE), 1, 1);
  // What a card whose directory is damaged still holds, and the way to it.
  cardGrid->addWidget(m_Recovery->Hint(), 2, 1);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(Control(ID_FORMAT), 1);
  formatRow->addWidget(m_Recovery->Button());
  cardGrid->addLayout(formatRow, 3, 1);
  cardGrid->setColumnStretch(1, 1);
  Control(2013)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* cardLine = new QHBoxLayout;
  cardLine->addWidget(Control(2013));
  // The card group keeps its template width when the window grows.
  cardLine->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  cardLine->setStretch(1, 1);
  right->addLayout(cardLine);
  auto* clips = static_cast<QVBoxLayout*>(GroupLayout(2016, new QVBoxLayout));
  m_SlotList->setMinimumSize(m_SlotList->gridSize() + QSize(m_SlotList->frameWidth() * 2 + 20, m_SlotList->frameWidth() * 2 + 4));
  clips->addWidget(m_SlotList, 1);
  m_ClipButtons = new QGridLayout;
  m_ClipButtons->addWidget(Control(ID_PREVIEW_CLIP), 0, 0);
  m_ClipButtons->addWidget(Control(ID_DELETE_CLIP), 0, 1);
  m_ClipButtons->setColumnStretch(3, 1);
  clips->addLayout(m_ClipButtons);
  right->addWidget(Control(2016), 1);

  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(m_Progress, 1);
  progressRow->addWidget(m_Percent);
  progressRow->addWidget(Control(ID_ABORT));
  root->addLayout(progressRow);
  ArrangeLeftArea(Arrangement::TALL);
}

void CMainWin::ArrangeLeftArea(Arrangement arrangement) {
  m_Arrangement = arrangement;
  m_LeftArea->removeItem(m_ClipColumn);
  m_LeftArea->removeItem(m_ClockColumn);
  m_LeftArea->addLayout(m_ClipColumn, 0, 0, Qt::AlignTop);
  if (arrangement == Arrangement::TALL) {
    m_LeftArea->addLayout(m_ClockColumn, 1, 0, Qt::AlignTop);
  } else {
    m_LeftArea->addLayout(m_ClockColumn, 0, 1, Qt::AlignTop);
  }
  m_LeftArea->setRowStretch(2, 1);
  // Narrow: Loop under Preview clip.
  m_ClipButtons->removeWidget(m_Loop);
  if (arrangement == Arrangement::TALL) {
    m_ClipButtons->addWidget(m_Loop, 0, 2);
  } else {
    m_ClipButtons->addWidget(m_Loop, 1, 0);
  }
  m_LeftArea->invalidate();
}

void CMainWin::SetArrangement(Arrangement arrangement) {
  if (arrangement == m_Arrangement) return;
  ArrangeLeftArea(arrangement);
  // The groups' layouts first: the window's layout reads their sizes.
  Control(2016)->layout()->activate();
  layout()->activate();
}

QSize CMainWin::DefaultSize() const {
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  QSize hint = layout()->totalSizeHint();
  QSize templateSize(units.ToPixelsX(MAIN_WINDOW_WIDTH_DU), units.ToPixelsY(MAIN_WINDOW_HEIGHT_DU));
  // Side by side on a low screen: as tall as the template, which placing shrinks to the screen, so
  // that the clips get all the height there is.
  if (m_Arrangement == Arrangement::SHORT) return QSize(hint.width(), std::max(hint.height(), templateSize.height()));
  return hint.expandedTo(templateSize);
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
  onClick(ID_FORMAT, [this] { m_Recovery->OnFormat(); });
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
  m_SlotList->m_MoveSlot = [this](int source, int target) { return MoveClip(source, target); };

  m_DiscoveryTimer.setSingleShot(true);
  connect(&m_DiscoveryTimer, &QTimer::timeout, this, &CMainWin::OnStartTimer);
  m_DeviceTimer.setSingleShot(true);
  connect(&m_DeviceTimer, &QTimer::timeout, this, [this] { OnDeviceChange(m_DeviceEvent, m_DeviceEventData); });
  // Enter and Escape are filtered before any control of this window sees them.
  qApp->installEventFilter(this);
}

void CMainWin::OnInitDialog() {
  m_Session.Log().LogMessage("CMainWin::OnInitDialog()");
  {
    QSignalBlocker blocker(m_LanguageList);
    m_LanguageList->setCurrentIndex(ApplyStartLanguage(m_Session.Settings(), m_Session.Services().texts));
  }
  SetCaptions();
  setWindowIcon(MakeApplicationIcon());
  for (CPictureBox* box : {m_PreviewBox, m_ClockBox}) {
    box->CreateCanvas(PREVIEW_CANVAS_WIDTH, PREVIEW_CANVAS_HEIGHT);
    box->ShowPicture(nullptr);
  }
  for (int slot = 0; slot < SLOT_ROWS; ++slot) UpdateSlotLabel(slot);
  LoadConfig();
  // The discovery timer starts at the first paint (or soon after the window shows, should it not
  // paint): the window is on screen before the thumbnails and the clock preview are read.
  m_DiscoveryDue = true;
}

void CMainWin::OnDestroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  SaveConfig();
  m_Session.Log().LogMessage("CMainWin::OnDestroy()");
}

PlacementRequest CMainWin::MakePlacementRequest(const QRect& saved) const {
  PlacementRequest request;
  request.saved = saved;
  request.frame = ASSUMED_FRAME;
  for (QScreen* screen : QGuiApplication::screens()) request.areas.push_back(screen->availableGeometry());
  // The primary screen first.
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    auto found = std::find(request.areas.begin(), request.areas.end(), primary->availableGeometry());
    if (found != request.areas.end()) std::rotate(request.areas.begin(), found, found + 1);
  }
  request.pointer = QCursor::pos();
  return request;
}

void CMainWin::PlaceOnScreen(const QRect& saved) {
  PlacementRequest request = MakePlacementRequest(saved);
  int index = ChooseScreenArea(request);
  if (index >= 0) {
    // The template's column only where the screen has room for the window at its full size.
    QSize tall = DefaultSize().grownBy(request.frame);
    const QRect& area = request.areas[static_cast<std::size_t>(index)];
    SetArrangement(tall.height() <= area.height() ? Arrangement::TALL : Arrangement::SHORT);
  }
  request.defaultSize = DefaultSize();
  request.minimumSize = layout()->totalMinimumSize();
  setGeometry(PlaceWindow(request));
}

void CMainWin::EnsureOnScreen() {
  // Once framed, the real frame decides; a window that a screen change left partly off is put back.
  if (isMaximized() || isFullScreen() || isMinimized()) return;
  QRect frame = frameGeometry();
  QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                   frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
  QScreen* screen = this->screen();
  if (screen == nullptr) return;
  QRect area = screen->availableGeometry();
  if (area.contains(frame)) return;
  QRect fitted = FitIntoArea(geometry(), margins, area, minimumSize());
  if (fitted != geometry()) setGeometry(fitted);
}

void CMainWin::LoadConfig() {
  IProfile& settings = m_Session.Settings();
  int left = settings.GetInt("Layout", "Left", -1);
  int top = settings.GetInt("Layout", "Top", -1);
  int width = settings.GetInt("Layout", "Width", -1);
  int height = settings.GetInt("Layout", "Height", -1);
  QRect saved;
  if (left != -1 && top != -1) {
    QSize size = DefaultSize();
    saved = QRect(left, top, width > 0 ? width : size.width(), height > 0 ? height : size.height());
  }
  PlaceOnScreen(saved);
  if (settings.GetInt("Layout", "Maximized", 0) != 0) setWindowState(windowState() | Qt::WindowMaximized);
  m_Session.m_ClipPath = settings.GetString("General", "File", "");
}

void CMainWin::SaveConfig() {
  bool maximized = isMaximized();
  QRect normal = (maximized || isFullScreen()) ? normalGeometry() : geometry();
  // One replacement of the settings file for all six keys.
  m_Session.Settings().WriteEntries({{"Layout", "Left", std::to_string(normal.left())},
                                     {"Layout", "Top", std::to_string(normal.top())},
                                     {"Layout", "Width", std::to_string(normal.width())},
                                     {"Layout", "Height", std::to_string(normal.height())},
                                     {"Layout", "Maximized", maximized ? "1" : "0"},
                                     {"General", "File", m_Session.m_ClipPath}});
}

void CMainWin::SetCaptions() {
  // Message boxes, the wizard and the file dialogs made from now on take Qt's texts in this language.
  UseQtTranslation(m_Session.Texts().GetLanguage());
  setWindowTitle(QString::fromStdString(m_Session.Texts().LoadText(APPLICATION_TITLE_ID)));
  SetMainWinAccessibleTexts(m_Session.Texts(), *this);
  for (int id : CAPTION_CONTROL_IDS) {
    QString text = CaptionWithMnemonic(m_Session.Texts(), id);
    QWidget* widget = Control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(text);
    }
  }
  m_Recovery->SetCaptions();
}

void CMainWin::SetEnabled(int id, bool on) {
  if (QWidget* widget = Control(id)) widget->setEnabled(on);
}

bool CMainWin::IsClipOpen() const { return m_Session.m_Clip.IsOpen(); }

// A negative slot means no selection, and it is tested before the slot number is passed to the
// session.
bool CMainWin::IsSelectedSlotUsable(int slot) const {
  return !m_Session.m_Busy && slot >= 0 && m_Session.IsCardReady() && m_Session.IsSlotUsed(slot);
}

void CMainWin::UpdateControls() {
  const CDisk& disk = m_Session.m_Disk;
  bool busy = m_Session.m_Busy;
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
    // A directory that could not be read says nothing about whether the card is formatted.
    int state = disk.m_DirectoryUnreadable ? UNREADABLE_TEXT : NOT_FORMATTED_TEXT;
    setText(ID_FREE, disk.m_Open ? m_Session.Texts().LoadText(state) : "");
  }
  for (int slot = 0; slot < SLOT_ROWS; ++slot) UpdateSlotLabel(slot);
  SetEnabled(ID_CARD_LIST, !busy && !m_Session.m_NoCard);
  SetEnabled(ID_FORMAT, !busy && disk.m_Open && disk.m_TotalClusters != 0);
  SetEnabled(ID_WRITE_CLIP, !busy && clipOpen && ready);
  SetEnabled(ID_OPEN_CLIP, !busy);
  SetEnabled(ID_PREVIEW, m_Session.Services().codec->IsDirectX8Present() && !busy && clipOpen);
  SetEnabled(ID_REFRESH, !busy && !m_Session.m_RefreshLock);
  SetEnabled(ID_SLOT_LIST, !busy && ready);
  UpdateSelectionControls();
  m_Recovery->Update();
}

// Runs on its own when the selection or an item changes, and as the last step of UpdateControls.
// The clock buttons and the language list depend on the session rather than on the selection, but
// are refreshed here too.
void CMainWin::UpdateSelectionControls() {
  int slot = GetSelectedSlot();
  bool usable = IsSelectedSlotUsable(slot);
  for (int id : {ID_DELETE_CLIP, ID_PREVIEW_CLIP, ID_READ_CLIP}) SetEnabled(id, usable);
  SetEnabled(ID_LOOP, usable && slot != 0);
  // The test of usable comes first and keeps a slot of -1 from being cast to a huge index.
  bool looping = usable && m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].loop != 0;
  // A click does not change the check mark itself, so this line is what makes the button show the
  // slot's stored loop value.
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
  m_Session.Log().LogMessage("CMainWin::OnDeviceChange() = %d, %d", eventCode, eventData);
  if ((eventCode == DEVICE_ARRIVAL || eventCode == DEVICE_REMOVE_COMPLETE) && !m_Session.m_Busy) Rediscover();
}

bool CMainWin::StartDeviceMonitor(CDiskEventFilter::Candidate candidate) {
  auto monitor = std::make_unique<CUdevMonitor>();
  auto onEvent = [this](int code, int data) {
    // An arrival after a removal (a card put back) still refreshes: the last event decides nothing.
    m_DeviceEvent = code;
    m_DeviceEventData = data;
    m_DeviceTimer.start(DEVICE_SETTLE_MS);
  };
  if (!monitor->Start(onEvent, std::move(candidate))) return false;
  m_DeviceMonitor = std::move(monitor);
  m_DeviceNotifier = new QSocketNotifier(m_DeviceMonitor->GetHandle(), QSocketNotifier::Read, this);
  connect(m_DeviceNotifier, &QSocketNotifier::activated, this, [this] { m_DeviceMonitor->ProcessEvents(); });
  return true;
}

bool CMainWin::MoveClip(int source, int target) {
  // Told by the table, not by MoveSlot: a cut-off move not finished first refuses the swap, while a
  // directory the card did not take keeps it in the table, which the rows show.
  if (!m_Session.IsSlotUsed(source)) return false;
  SlotInfo moved = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(source)];
  MoveSlot(m_Session, source, target);
  if (!m_Session.IsSlotUsed(target)) return false;
  const SlotInfo& now = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(target)];
  return now.start == moved.start && now.length == moved.length;
}

void CMainWin::OnLoop() {
  int slot = GetSelectedSlot();
  // Reached from the list's LoopRequested signal as well as from the button, so the button's
  // disabled state is not enough. The test turns away both no selection (-1) and slot 0, which
  // UpdateSelectionControls also excludes from looping.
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
  ApplyLanguageChoice(m_Session.Settings(), m_Session.Services().texts, index);
  SetCaptions();
  Rediscover();
}

void CMainWin::OnCardListMenu(const QPoint& point) {
  if (m_Session.m_Busy) return;
  QMenu menu(this);
  FillCardMenu(menu, m_Session);
  // The action is run while the menu it came from is still in scope.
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
  return RunCreateClockWizard(this, *m_FileDialogs, m_Session.Files(), m_Session.Settings(), m_Session.Messages(),
                              inputs, [this](QDialog& dialog) { return RunModalDialog(dialog); });
}

int CMainWin::RunModalDialog(QDialog& dialog) { return dialog.exec(); }

// CHost

bool CMainWin::PickFile(FileDialog which, std::string& path) {
  return m_FileDialogs->Run(GetFileDialogRequest(m_Session.Texts(), which), path);
}

void CMainWin::ShowProgress(bool visible, std::uint32_t total) {
  if (visible) {
    // QProgressBar counts in int, so a total of 3,000,000,000 is held at 2,147,483,647;
    // SetProgressPosition clamps the same way. A total of 0 gives the range 0 to 0, which Qt draws
    // as a busy indicator.
    m_Progress->setRange(0, static_cast<int>(std::min<std::uint32_t>(total, INT_MAX)));
    m_Progress->setValue(0);
  }
  for (int id : {ID_PROGRESS, ID_PERCENT, ID_ABORT}) Control(id)->setVisible(visible);
}

void CMainWin::SetProgressPosition(std::uint32_t position) {
  m_Progress->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT_MAX)));
}

void CMainWin::SetProgressPercent(int percent) { m_Percent->setText(QString::asprintf("%d %%", percent)); }

// Inside the bar, which is wide enough for it at the window's minimum size; the percent stays beside it.
void CMainWin::SetProgressRate(const std::string& text) {
  m_Progress->setFormat(QString::fromStdString(text));
  m_Progress->setTextVisible(!text.empty());
}

void CMainWin::ProcessEvents() {
  // Handlers of this window can run inside this call, in the middle of an operation. A command
  // that must not overlap one has to be disabled or test m_Busy.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Every later phase of the operation stops too, not only the one running when the session ended.
  if (m_SessionEnding) m_Session.RequestAbort();
}

void CMainWin::OperationEnded() {
  // Queued: the operation's own tail (views, cursor) runs before the window goes.
  if (m_SessionEnding) QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CMainWin::EndSession() {
  m_SessionEnding = true;
  m_Session.RequestAbort();
  // A question, a file dialog or the wizard waits for nobody now: each is cancelled, and the command
  // that asked ends through its cancel path.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog != this && dialog->isVisible()) QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
  }
  if (!m_Session.m_Busy) close();
}

void CMainWin::SetWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Counts only the cursors pushed here, so an extra call with false cannot pop one that other
    // code has set.
    ++m_WaitCursorDepth;
  } else if (m_WaitCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --m_WaitCursorDepth;
  }
}

void CMainWin::UpdateThumbnail(int slot) {
  CPicture thumbnail;
  // BLANK clears the slot's picture by passing null, while KEEP_OLD leaves the list as it is.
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

void CMainWin::UpdateSlotLabel(int slot) {
  m_SlotList->SetLabel(slot, GetSlotLabel(m_Session, slot));
  m_SlotList->SetAccessibleName(slot, GetSlotAccessibleName(m_Session, slot));
}

void CMainWin::ClearSlotSelection(int slot) { m_SlotList->ClearSlotSelection(slot); }

void CMainWin::SelectSlot(int slot) {
  if (QListWidgetItem* item = m_SlotList->item(slot)) {
    m_SlotList->setCurrentItem(item);
    item->setSelected(true);
  }
}

void CMainWin::ScrollToSlot(int slot) {
  // QListWidget returns null for a row it does not have, and such a slot is ignored.
  if (QListWidgetItem* item = m_SlotList->item(slot)) m_SlotList->scrollToItem(item);
}

int CMainWin::GetSelectedSlot() { return m_SlotList->GetSelectedSlot(); }

void CMainWin::ShowCardList(const std::vector<CardListItem>& items, int selected) {
  // Clearing, filling and selecting would each be able to emit currentIndexChanged and so call
  // OnCardSelectionChanged in the middle of the rebuild.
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
  // Keeps characters such as < in a file name from being read as markup.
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
  // Anything but Yes counts as No, including a box dismissed without choosing a button.
  return pressed == QMessageBox::Yes ? ID_YES : ID_NO;
}

int CMainWin::RunMessageBox(QMessageBox& box) { return box.exec(); }

// Window events

void CMainWin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // This is the fallback. If a paint follows after 20 ms, paintEvent restarts the same timer with
  // 1 ms and the discovery runs then; with no paint it runs after 250 ms.
  if (m_DiscoveryDue && !m_DiscoveryTimer.isActive()) m_DiscoveryTimer.start(UNPAINTED_DISCOVERY_MS);
}

void CMainWin::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Queued behind this paint: the frame reaches the screen before the discovery starts.
  if (m_DiscoveryDue) {
    m_DiscoveryDue = false;
    m_DiscoveryTimer.start(1);
    // The window manager has framed the window by its first paint.
    QMetaObject::invokeMethod(this, [this] { EnsureOnScreen(); }, Qt::QueuedConnection);
  }
}

void CMainWin::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Restored from maximised to a place the window manager or another screen left partly off.
  if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState && isVisible()) {
    QMetaObject::invokeMethod(this, [this] { EnsureOnScreen(); }, Qt::QueuedConnection);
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

// QDialog's own close handling also ends here, as does a programmatic reject, so the rule against
// leaving during an operation is kept in this place too.
void CMainWin::reject() {
  if (!m_Session.m_Busy) QDialog::reject();
}

bool CMainWin::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends ShortcutOverride ahead of KeyPress for the same key; both carry a QKeyEvent, which
  // makes the cast below valid.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees events of other windows too. Comparing window()
    // limits it to this one, so message boxes and the wizard keep their Enter and Escape.
    if (widget != nullptr && widget->window() == this && IsSwallowedKey(static_cast<QKeyEvent*>(event))) {
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
