#include "cli/CliHost.h"

#include <cstdio>
#include <vector>

#include "cli/CliContext.h"
#include "ops/CardDiscovery.h"

namespace {
void CopyPicture(const CPicture* source, CPicture& target) {
  if (!source || source->IsEmpty()) {
    target.Release();
    return;
  }
  target = CPicture(*source, 0, 0, source->GetWidth(), source->GetHeight());
}
}  // namespace

bool CliHost::PickFile(FileDialog, std::string& path) {
  if (m_Files.empty()) return false;
  path = m_Files.front();
  m_Files.pop_front();
  return !path.empty();
}

void CliHost::ShowProgress(bool visible, std::uint32_t) {
  // The percent line is rewritten in place; end it so the next output starts on a line of its own.
  if (!visible && m_ProgressShown && !m_Quiet) std::fputc('\n', stderr);
  m_ProgressShown = visible;
}

void CliHost::SetProgressPosition(std::uint32_t) {}

void CliHost::SetProgressPercent(int percent) {
  if (m_Quiet) return;
  std::fprintf(stderr, "\r%d %%", percent);
  std::fflush(stderr);
}

void CliHost::UpdateThumbnail(int slot) {
  if (!m_Session || !m_Session->IsCardReady() || !m_Session->IsSlotUsed(slot)) return;
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  m_Session->m_Disk.ReadClipInfo(slot, cluster.data());
}

void CliHost::ShowCardList(const std::vector<CardListItem>& items, int selected) {
  m_CardList = items;
  m_CardListSelected = selected;
}

void CliHost::ShowClipPreview(const CPicture* picture) { CopyPicture(picture, m_ClipPreview); }
void CliHost::ShowClockPreview(const CPicture* picture) { CopyPicture(picture, m_ClockPreview); }

CliCardSession::CliCardSession(CliContext& context)
    : m_Context(context), m_Session(m_Host, &context.Drives()) {
  m_Host.m_Session = &m_Session;
}

bool CliCardSession::Discover() {
  DiscoverCards(m_Session, false);
  int wanted = m_Context.options.card;
  if (wanted < 0 || wanted == m_Session.m_SelectedCard) return true;
  if (m_Session.m_NoCard || wanted >= static_cast<int>(m_Session.m_CardList.size())) {
    std::fprintf(stderr, "vintrel-cli: there is no card %d in the card list\n", wanted);
    return false;
  }
  OnCardSelectionChanged(m_Session, wanted);
  return true;
}

bool CliCardSession::OpenCard(bool ready) {
  if (!Discover()) return false;
  if (!m_Session.m_Disk.m_Open) {
    std::fprintf(stderr, "vintrel-cli: no card\n");
    return false;
  }
  if (ready && !m_Session.m_Disk.m_DirectoryValid) {
    std::fprintf(stderr, "vintrel-cli: the card is not formatted\n");
    return false;
  }
  return true;
}
