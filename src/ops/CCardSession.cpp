#include "ops/CCardSession.h"

#include <cstdarg>

#include "app/TextIds.h"

CCardSession::CCardSession(CHost& host, IDriveAccess* drives, CServices& services)
    : m_Disk(drives, services.log), m_Clip(services.aviReaders), m_Host(host), m_Services(services) {}


void CCardSession::BeginProgress(std::uint32_t total) {
  m_ProgressTotal = total;
  m_LastPercent = -1;
  m_Busy = true;
  m_Abort = false;
  m_Host.ShowProgress(true, total);
  SetProgress(0);
}

void CCardSession::SetProgress(std::uint32_t position) {
  if (m_ProgressTotal == 0) return;
  m_Host.SetProgressPosition(position);
  int percent = static_cast<int>(static_cast<std::uint64_t>(position) * 100 / m_ProgressTotal);
  if (percent != m_LastPercent) {
    m_LastPercent = percent;
    m_Host.SetProgressPercent(percent);
  }
}

bool CCardSession::PumpMessages() {
  m_Host.ProcessEvents();
  return m_Abort;
}

void CCardSession::EndProgress() {
  m_Host.ShowProgress(false, 0);
  m_Busy = false;
  m_Host.OperationEnded();
}

void CCardSession::BeginOperation(std::uint32_t total) {
  BeginProgress(total);
  m_Host.UpdateControls();
}

void CCardSession::EndOperation() {
  EndProgress();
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

int CCardSession::ShowFormatted(int textId, MsgKind kind, ...) const {
  va_list arguments;
  va_start(arguments, kind);
  int answer = Messages().ShowFormattedV(textId, kind, arguments);
  va_end(arguments);
  return answer;
}

bool CCardSession::ReportCardFailure() const {
  CardFailure failure = m_Disk.GetFailure();
  if (failure != CardFailure::NONE) {
    ShowMessage(failure == CardFailure::WRITE ? WRITE_ERROR_TEXT : READ_ERROR_TEXT, MsgKind::ERROR);
  }
  return false;
}

bool CCardSession::IsSlotUsed(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_Disk.m_Slots.size()) &&
         m_Disk.m_Slots[static_cast<std::size_t>(slot)].length != 0;
}
