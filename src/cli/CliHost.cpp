#include "cli/CliHost.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "app/TextIds.h"
#include "cli/CliContext.h"
#include "ops/CardDiscovery.h"
#include "ops/WriteVerification.h"

namespace {
constexpr int BAR_WIDTH = 40;

// Set by the signal handler, which can reach nothing else.
volatile std::sig_atomic_t g_AbortRequested = 0;

void CopyPicture(const CPicture* source, CPicture& target) {
  if (!source || source->IsEmpty()) {
    target.Release();
    return;
  }
  target = CPicture(*source, 0, 0, source->GetWidth(), source->GetHeight());
}
}  // namespace

int CliHost::ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) {
  return m_Context.ShowMessageBox(textId, kind, text, title);
}

bool CliHost::PickFile(FileDialog which, std::string& path) {
  if (m_Files.empty()) return false;
  path = m_Files.front();
  m_Files.pop_front();
  bool saving = which == FileDialog::READ_CLIP || which == FileDialog::CONVERT_CLIP ||
                which == FileDialog::CONVERT_VIDEO || which == FileDialog::READ_CLOCK || which == FileDialog::SAVE_CARD ||
                which == FileDialog::SAVE_DESCRIPTION;
  if (saving && !m_Context.MayWrite(path)) return false;
  return !path.empty();
}

void CliHost::ShowProgress(bool visible, std::uint32_t) {
  m_Terminal = !m_Quiet && ::isatty(STDERR_FILENO);
  // The bar is rewritten in place; end it so the next output starts on a line of its own.
  if (!visible) m_Context.EndProgressLine();
}

void CliHost::SetProgressPosition(std::uint32_t) {}

void CliHost::SetProgressPercent(int percent) {
  m_Percent = percent;
  DrawProgress();
}

void CliHost::SetProgressRate(const std::string& text) {
  m_Rate = text;
  if (!text.empty()) DrawProgress();
}

void CliHost::DrawProgress() {
  if (!m_Terminal) return;  // redirected output gets the messages only
  int filled = m_Percent * BAR_WIDTH / 100;
  // The line is cleared to its end: a shorter rate text leaves nothing of a longer one.
  std::fprintf(stderr, "\r[%s%s] %3d %%%s%s\033[K", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.').c_str(), m_Percent,
               m_Rate.empty() ? "" : "  ", m_Rate.c_str());
  std::fflush(stderr);
  m_Context.ProgressLineOpened();
}

void CliHost::ProcessEvents() {
  if (!g_AbortRequested || !m_Session) return;
  // Cleared before the call so that one signal is one press of Abort. Without a session the
  // request stays set for a later call.
  g_AbortRequested = 0;
  m_Session->RequestAbort();
}

void CliHost::UpdateThumbnail(int slot) {
  if (!m_Session || !m_Session->IsCardReady() || !m_Session->IsSlotUsed(slot)) return;
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  if (!m_Session->m_Disk.ReadClipInfo(slot, cluster.data())) m_Session->ReportCardFailure();
}

void CliHost::ShowCardList(const std::vector<CardListItem>& items, int selected) {
  m_CardList = items;
  m_CardListSelected = selected;
}

void CliHost::ShowClipPreview(const CPicture* picture) { CopyPicture(picture, m_ClipPreview); }
void CliHost::ShowClockPreview(const CPicture* picture) { CopyPicture(picture, m_ClockPreview); }

CliCardSession::CliCardSession(CliContext& context)
    : m_Context(context), m_Host(context), m_Session(m_Host, &context.Drives(), context.Services()) {
  m_Host.m_Session = &m_Session;
  m_Session.m_Journals = &context.Journals();
}

void CliCardSession::RecordWrites() {
  m_Ledger = std::make_unique<CLedgerDriveAccess>(m_Context.Drives());
  m_Session.m_Disk.SetDriveAccess(m_Ledger.get());
}

bool CliCardSession::VerifyWritten(std::uint64_t* differsAt) {
  return m_Ledger && VerifyWrites(m_Session, *m_Ledger->LastLedger(), differsAt);
}

bool CliCardSession::Discover() {
  // Only the card the command works on is opened (and asked about, when it is mounted).
  FillCardList(m_Session, false);
  int wanted = m_Context.options.drive;
  if (wanted < 0) return true;
  for (std::size_t i = 0; i < m_Session.m_CardList.size(); ++i) {
    // The list stores n, the card shown as CARD(n + 1) on drive n + 1.
    if (m_Session.m_CardList[i].drive + 1 != wanted || m_Session.m_CardList[i].drive < 0) continue;
    m_Session.m_SelectedCard = static_cast<int>(i);
    return true;
  }
  std::fprintf(stderr, "vintrel-cli: there is no card on drive %d\n", wanted);
  return false;
}

bool CliCardSession::OpenCard(bool ready) {
  if (!Discover()) return false;
  SelectCard(m_Session);
  if (!m_Session.m_Disk.m_Open) {
    // A card another program holds has been told about already.
    if (m_Context.lastMessageId != CARD_IN_USE_TEXT) std::fprintf(stderr, "vintrel-cli: no card\n");
    return false;
  }
  if (ready && !m_Session.m_Disk.m_DirectoryValid) {
    // A directory that could not be read has been told about (the card's read error).
    if (!m_Session.m_Disk.m_DirectoryUnreadable) std::fprintf(stderr, "vintrel-cli: the card is not formatted\n");
    return false;
  }
  return true;
}

void RequestCliAbort() { g_AbortRequested = 1; }

bool CliCardSession::OpenCardWithClip(int slot) {
  if (!OpenCard(true)) return false;
  if (m_Session.IsSlotUsed(slot)) return true;
  std::fprintf(stderr, "vintrel-cli: slot %d is empty\n", slot);
  return false;
}
