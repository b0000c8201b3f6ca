#include "ops/CCardSession.h"

CCardSession::CCardSession(CHost& host, IDriveAccess* drives) : m_Disk(drives), m_Host(host) {}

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
}

bool CCardSession::IsSlotUsed(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_Disk.m_Slots.size()) &&
         m_Disk.m_Slots[static_cast<std::size_t>(slot)].length != 0;
}

int CCardSession::AtRiskSlot() const {
  if (m_Interrupted.from < 0 || !IsCardReady()) return -1;
  for (int slot = 0; slot < static_cast<int>(m_Disk.m_Slots.size()); ++slot) {
    const SlotInfo& info = m_Disk.m_Slots[static_cast<std::size_t>(slot)];
    if (info.length != 0 && info.start == m_Interrupted.from) return slot;
  }
  return -1;
}
