#include "ui/CRecoveryHint.h"

#include <QLabel>
#include <QPushButton>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/CardDiscovery.h"
#include "ui/CRecoverDialog.h"
#include "ui/Mnemonics.h"

namespace {
// A slice of the background scan: short enough that the window stays quick.
constexpr std::chrono::milliseconds SLICE{15};
}  // namespace

CRecoveryHint::CRecoveryHint(QWidget& window, CCardSession& session, DialogRunner runDialog)
    : m_Session(session), m_RunDialog(std::move(runDialog)), m_Window(window) {
  m_Hint = new QLabel(&window);
  m_Hint->setTextFormat(Qt::PlainText);
  // Its line stays when it is hidden: the card's group does not jump as the hint comes and goes.
  QSizePolicy policy = m_Hint->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  m_Hint->setSizePolicy(policy);
  m_Hint->hide();
  m_Button = new QPushButton(&window);
  m_Button->setAutoDefault(false);
  m_Button->setEnabled(false);
  connect(m_Button, &QPushButton::clicked, this, [this] { OnRecover(); });
  m_Timer.setSingleShot(true);
  connect(&m_Timer, &QTimer::timeout, this, [this] { OnSlice(); });
  SetCaptions();
}

CRecoveryHint::~CRecoveryHint() = default;

void CRecoveryHint::SetCaptions() {
  m_Button->setText(CaptionWithMnemonic(m_Session.Texts(), RECOVER_TEXT));
  ShowHint();
}

bool CRecoveryHint::IsDamagedCard() const {
  const CDisk& disk = m_Session.m_Disk;
  return disk.m_Open && !disk.m_DirectoryValid && disk.m_TotalClusters > 0;
}

void CRecoveryHint::Restart() {
  m_Scanner = std::make_unique<CRecoveryScanner>(m_Session.m_Disk, *m_Session.Services().codec, m_Session.Log());
  m_Directory = m_Session.m_Disk.m_DirectoryReads;
  m_Done = false;
  m_Shortened = false;
  m_Scan = RecoveryScan();
}

void CRecoveryHint::Update() {
  const CDisk& disk = m_Session.m_Disk;
  m_Button->setEnabled(!m_Session.m_Busy && disk.m_Open && disk.m_TotalClusters > 0);
  // The scanner is in use further up this call (a message box's event loop, an operation's pump).
  if (m_Scanning) return;
  if (!IsDamagedCard()) {
    m_Timer.stop();
    m_Scanner.reset();
    m_Done = false;
  } else if (m_Directory != disk.m_DirectoryReads || (!m_Scanner && !m_Done)) {
    Restart();
  }
  if (m_Scanner && !m_Session.m_Busy && !m_Timer.isActive()) m_Timer.start(0);
  ShowHint();
}

void CRecoveryHint::OnSlice() {
  // An operation's event pump runs this too: the card is the operation's then. Update starts the
  // timer again once it has ended.
  if (!m_Scanner || m_Session.m_Busy || m_Scanning) return;
  if (m_Directory != m_Session.m_Disk.m_DirectoryReads || !IsDamagedCard()) {
    Update();
    return;
  }
  m_Scanning = true;
  bool more = m_Scanner->Step(SLICE);
  if (!more) {
    if (m_Scanner->Failed() || !m_Scanner->Finish(m_Scan)) {
      m_Session.ReportCardFailure();
      m_Scan = RecoveryScan();
    }
    m_Done = true;
    m_Shortened = false;
    m_Scanner.reset();
  }
  m_Scanning = false;
  if (more) m_Timer.start(0);
  ShowHint();
}

void CRecoveryHint::ShowHint() {
  bool damaged = IsDamagedCard();
  std::string text;
  if (damaged && m_Done && !m_Scan.clips.empty()) text = RecoverableClipsText(m_Session.Texts(), m_Scan.clips.size());
  if (damaged && !m_Done) text = m_Session.Texts().LoadText(LOOKING_TEXT);
  m_Hint->setText(QString::fromStdString(text));
  m_Hint->setVisible(!text.empty());
}

bool CRecoveryHint::CompleteScan(RecoveryScan& scan) {
  if (m_Scanning) return false;
  std::uint64_t directory = m_Session.m_Disk.m_DirectoryReads;
  if (m_Done && m_Directory == directory) {
    // Shortening reads half of each doubtful clip: done once, on the stored scan. A stopped pass
    // leaves it valid (a clip changes only once its length is found) and the next press goes on.
    if (!m_Shortened) {
      if (!ShortenToTitles(m_Session, m_Scan)) return false;
      m_Shortened = true;
    }
    scan = m_Scan;
    return true;
  }
  if (!m_Scanner || m_Directory != directory) Restart();
  m_Timer.stop();
  m_Scanning = true;
  bool found = ScanForClips(m_Session, *m_Scanner, scan);
  m_Scanning = false;
  // Stopped, the scan goes on between events from where it stood.
  if (found || m_Scanner->Failed()) {
    m_Scan = found ? scan : RecoveryScan();
    m_Done = true;
    m_Shortened = true;  // ScanForClips has shortened its clips
    m_Scanner.reset();
  }
  Update();
  return found;
}

void CRecoveryHint::OnFormat() {
  if (!IsDamagedCard()) {
    ::OnFormat(m_Session);
    return;
  }
  RecoveryScan scan;
  if (!CompleteScan(scan)) return;
  ::OnFormat(m_Session, scan.clips.empty() ? nullptr : &scan);
}

void CRecoveryHint::OnRecover() {
  const CDisk& disk = m_Session.m_Disk;
  if (m_Session.m_Busy || !disk.m_Open || disk.m_TotalClusters == 0) return;
  RecoveryScan scan;
  if (!CompleteScan(scan)) return;
  if (scan.clips.empty()) {
    m_Session.ShowMessage(NOTHING_FOUND_TEXT, MsgKind::INFORMATION);
    return;
  }
  CRecoverDialog dialog(&m_Window, m_Session, scan, DefaultRecoverySlots(scan));
  if (m_RunDialog(dialog) != QDialog::Accepted) return;
  std::string backup = dialog.BackupPath();
  ApplyRecovery(m_Session, scan, dialog.Choice(), backup);
}
