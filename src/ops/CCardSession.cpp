/*
 * Keeps the state that card operations share: the busy and abort flags, the progress figures with
 * their rate, and the report of card failures. An operation brackets its work with BeginOperation
 * and EndOperation, or the bare progress pair, calls SetProgress as it advances and polls
 * PumpMessages for an abort. A card found gone is let go of in EndProgress, not in the middle of
 * the work.
 */
#include "ops/CCardSession.h"

#include <algorithm>
#include <cstdarg>

#include "app/TextIds.h"
#include "ops/ProgressRate.h"

namespace {
// The rate needs a second of history to mean anything, and changes twice a second at most.
constexpr auto RATE_FIRST = std::chrono::seconds(1);
constexpr auto RATE_EVERY = std::chrono::milliseconds(500);
}  // namespace

// services.files is dereferenced here, so it must be set before a session is made.
CCardSession::CCardSession(CHost& host, IDriveAccess* drives, CServices& services)
    : m_Disk(drives, services.log), m_Clip(*services.files, services.aviReaders), m_Host(host), m_Services(services) {}

int CCardSession::ShowFormatted(int textId, MsgKind kind, ...) const {
  va_list arguments;
  va_start(arguments, kind);
  int answer = Messages().ShowFormattedV(textId, kind, arguments);
  va_end(arguments);
  return answer;
}

bool CCardSession::ReportCardFailure() const {
  int text = 0;
  switch (m_Disk.GetFailure()) {
    case CardFailure::NONE: return false;
    case CardFailure::READ: text = READ_ERROR_TEXT; break;
    case CardFailure::WRITE: text = WRITE_ERROR_TEXT; break;
    case CardFailure::GONE: text = CARD_GONE_TEXT; break;
  }
  ShowMessage(text, MsgKind::ERROR);
  return false;
}

bool CCardSession::ReportCardError(bool write, int error) {
  m_Disk.NoteFailure(write, error);
  return ReportCardFailure();
}

void CCardSession::BeginProgress(std::uint32_t total, std::uint32_t bytesPerStep) {
  m_ProgressTotal = total;
  // Matches no real percentage, so the first SetProgress always reports one to the host.
  m_LastPercent = -1;
  m_StepBytes = bytesPerStep;
  m_Host.SetProgressRate({});
  m_Busy = true;
  // Drops an abort left over from an earlier operation; one requested before this point is lost.
  m_Abort = false;
  m_Host.ShowProgress(true, total);
  SetProgress(0);
  // SetProgress(0) has just taken 0 as the rate's start. Clearing the flag lets the next position
  // replace it, so a resumed operation's finished part is not counted as speed.
  m_RateFromSet = false;
}

void CCardSession::SetProgress(std::uint32_t position) {
  if (m_ProgressTotal == 0) return;
  m_Host.SetProgressPosition(position);
  // Widened to 64 bits because position * 100 overflows 32 bits from about 43 million on.
  int percent = static_cast<int>(static_cast<std::uint64_t>(position) * 100 / m_ProgressTotal);
  if (percent != m_LastPercent) {
    m_LastPercent = percent;
    m_Host.SetProgressPercent(percent);
  }
  ShowRate(position);
}

void CCardSession::ShowRate(std::uint32_t position) {
  auto now = std::chrono::steady_clock::now();
  // Measured from the operation's first position: a resumed one starts part of the way through.
  if (!m_RateFromSet) {
    m_RateFromSet = true;
    // Capped at the total so that the unsigned subtraction of it below cannot wrap.
    m_RateFrom = std::min(position, m_ProgressTotal);
    m_ProgressStart = m_RateShown = now;
  }
  if (now - m_ProgressStart < RATE_FIRST || now - m_RateShown < RATE_EVERY) return;
  m_RateShown = now;
  double seconds = std::chrono::duration<double>(now - m_ProgressStart).count();
  // Resumed at 400 of 1000 and now at 600, this is 200 done out of 600; a position behind the
  // start counts as 0.
  std::uint32_t done = position > m_RateFrom ? position - m_RateFrom : 0;
  m_Host.SetProgressRate(FormatProgressRate(Texts(), done, m_ProgressTotal - m_RateFrom, m_StepBytes, seconds));
}

bool CCardSession::PumpMessages() {
  m_Host.ProcessEvents();
  // Read after the events are dispatched, so an Abort click handled just now already counts.
  return m_Abort;
}

void CCardSession::EndProgress() {
  m_Host.ShowProgress(false, 0);
  m_Busy = false;
  // Comes after m_Busy is cleared, so the controls it updates see an idle session.
  if (m_Disk.m_Gone) ForgetGoneCard();
  m_Host.OperationEnded();
}

void CCardSession::BeginOperation(std::uint32_t total, std::uint32_t bytesPerStep) {
  BeginProgress(total, bytesPerStep);
  m_Host.UpdateControls();
}

void CCardSession::EndOperation() {
  EndProgress();
  m_Host.UpdateControls();
}

void CCardSession::ForgetGoneCard() {
  // Nothing of the card that was taken out is shown as if it were still there.
  m_Disk.Close();
  // Cleared before the slots are redrawn, so IsCardReady is already false during those host calls.
  m_Disk.m_DirectoryValid = false;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    m_Host.UpdateThumbnail(slot);
    m_Host.UpdateSlotLabel(slot);
  }
  m_Host.ShowClockPreview(nullptr);
  m_Host.UpdateControls();
}

void CCardSession::BeginBusy() {
  m_Host.SetWaitCursor(true);
  m_Busy = true;
  m_Host.UpdateControls();
}

void CCardSession::EndBusy() {
  m_Busy = false;
  m_Host.UpdateControls();
  m_Host.SetWaitCursor(false);
  m_Host.OperationEnded();
}

bool CCardSession::IsSlotUsed(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_Disk.m_Slots.size()) &&
         m_Disk.m_Slots[static_cast<std::size_t>(slot)].length != 0;
}

int CCardSession::AtRiskSlot() const {
  if (m_Interrupted.from < 0 || !IsCardReady()) return -1;
  for (int slot = 0; slot < static_cast<int>(m_Disk.m_Slots.size()); ++slot) {
    const SlotInfo& info = m_Disk.m_Slots[static_cast<std::size_t>(slot)];
    // The interrupted move is known by its clip's start on the card, not by slot number; empty
    // slots are skipped even if their start matches.
    if (info.length != 0 && info.start == m_Interrupted.from) return slot;
  }
  return -1;
}
