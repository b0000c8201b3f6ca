#include "ops/CardDiscovery.h"

#include "ops/ClockTransfer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/CopyPlan.h"
#include "ops/CCardSession.h"
#include "ops/CapacityCheck.h"
#include "ops/ClipRecovery.h"
#include "ops/CompactionResume.h"

namespace {
constexpr int DRIVE_COUNT = 15;  // drives 1..15 are probed, as n = 0..14

std::string CardItemText(int n, std::uint32_t capacity) {
  char text[48];
  std::snprintf(text, sizeof text, "CARD%d  (%u MB)", n + 1, capacity);
  return text;
}

// A card another program holds is listed, so the list does not change under the user, but as
// unavailable: its size cannot be learned without opening it.
std::string InUseItemText(CCardSession& session, int n) {
  return "CARD" + std::to_string(n + 1) + "  (" + session.Texts().LoadText(IN_USE_ITEM_TEXT) + ")";
}

// What tells one card from another across a refresh: its drive, its size and its directory.
struct CardSeen {
  int drive = -1;
  std::uint64_t sectors = 0;
  std::vector<std::int32_t> directory;

  bool operator==(const CardSeen&) const = default;
};

CardSeen IdentityOf(const CCardSession& session, int drive) {
  CardSeen identity;
  if (!session.IsCardReady()) return identity;
  identity.drive = drive;
  identity.sectors = session.m_Disk.m_SectorCount;
  for (const SlotInfo& slot : session.m_Disk.m_Slots) identity.directory.insert(identity.directory.end(), {slot.length, slot.start, slot.loop});
  return identity;
}

int RememberedDrive(const CCardSession& session) {
  if (session.m_NoCard) return -1;
  if (session.m_SelectedCard < 0 || session.m_SelectedCard >= static_cast<int>(session.m_CardList.size())) return -1;
  return session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)].drive;
}

// Probes every drive with a short-lived card object; true when some drive refused access.
bool ProbeDrives(CCardSession& session, int remembered) {
  bool denied = false;
  IDriveAccess* drives = session.m_Disk.GetDriveAccess();
  if (!drives) return false;
  for (int n = 0; n < DRIVE_COUNT; ++n) {
    // Only read: a card closed after writing makes udev announce a change of it.
    DriveProbe probe = drives->ProbeDrive(n + 1);
    int result = probe.result;
    if (result == OPEN_OK) {
      if (n == remembered) session.m_SelectedCard = static_cast<int>(session.m_CardList.size());
      session.m_CardList.push_back({CardItemText(n, CapacityFor(probe.sectors)), n});
    } else if (result == OPEN_IN_USE) {
      if (n == remembered) session.m_SelectedCard = static_cast<int>(session.m_CardList.size());
      session.m_CardList.push_back({InUseItemText(session, n), n});
    } else if (result == OPEN_ACCESS_DENIED) {
      denied = true;
    }
  }
  return denied;
}

// The capacity check writes into the data area, so the card lists no clip while it runs; a card that
// holds less than it claims gets its old directory back and is not formatted.
CapacityResult CheckCapacityFirst(CCardSession& session) {
  CDisk& disk = session.m_Disk;
  std::uint8_t old[SECTOR_SIZE];
  std::uint8_t empty[SECTOR_SIZE];
  EncodeEmptyDirectory(empty);
  if (!disk.ReadSectorAt(0, old) || !disk.WriteSectorAt(0, empty) || !disk.Flush()) {
    session.ReportCardFailure();
    return CapacityResult::FAILED;
  }
  std::uint64_t realBytes = 0;
  CapacityResult real = CheckRealCapacity(session, realBytes);
  if (real == CapacityResult::SMALLER) {
    if (!disk.WriteSectorAt(0, old) || !disk.Flush()) session.ReportCardFailure();
    session.ShowFormatted(SMALLER_CARD_TEXT, MsgKind::ERROR, disk.m_Capacity, static_cast<unsigned>(realBytes >> 20));
  }
  return real;
}
}  // namespace

void DiscoverCards(CCardSession& session, bool refresh) {
  // The same card after the refresh keeps its selected slot: what is highlighted is what the next
  // command acts on.
  CardSeen before = IdentityOf(session, refresh ? RememberedDrive(session) : -1);
  int selectedSlot = session.Host().GetSelectedSlot();
  FillCardList(session, refresh);
  SelectCard(session);
  if (before.drive >= 0 && selectedSlot >= 0 && !session.m_NoCard &&
      IdentityOf(session, session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)].drive) == before) {
    session.Host().SelectSlot(selectedSlot);
  }
}

void FillCardList(CCardSession& session, bool refresh) {
  session.BeginBusy();
  int remembered = refresh ? RememberedDrive(session) : -1;
  session.m_NoCard = true;
  session.m_CardList.clear();
  session.m_SelectedCard = -1;
  // Drives open exclusively: the current card must let go before it can be probed. SelectCard
  // reopens it right after. (The operating-system family test always passes here.)
  session.m_Disk.Close();
  bool denied = ProbeDrives(session, remembered);
  bool noRights = false;
  if (!session.m_CardList.empty()) {
    if (session.m_SelectedCard < 0) session.m_SelectedCard = 0;
    session.m_NoCard = false;
  } else {
    session.m_CardList.push_back({session.Texts().LoadText(EMPTY_LIST_TEXT), -1});
    session.m_SelectedCard = 0;
    noRights = !refresh && denied;
  }
  session.Host().ShowCardList(session.m_CardList, session.m_SelectedCard);
  if (noRights) {
    session.ShowMessage(NO_RIGHTS_TEXT, MsgKind::WARNING);
    IDriveAccess* drives = session.m_Disk.GetDriveAccess();
    session.m_RefreshLock = !(drives && drives->RetriesAfterDenial());
  }
  session.EndBusy();
}

void SelectCard(CCardSession& session) {
  session.m_Interrupted = {};
  if (session.m_NoCard) {
    session.m_Disk.Close();
  } else if (session.m_SelectedCard >= 0 && session.m_SelectedCard < static_cast<int>(session.m_CardList.size())) {
    // A card that can no longer be opened fails ReadFAT too and shows as not formatted.
    int opened = session.m_Disk.Open(session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)].drive);
    if (opened == OPEN_IN_USE) {
      // Left closed: unavailable. The list may not have known (a card listed by the disk service).
      CardListItem& item = session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)];
      item.text = InUseItemText(session, item.drive);
      session.Host().ShowCardList(session.m_CardList, session.m_SelectedCard);
      session.ShowMessage(CARD_IN_USE_TEXT, MsgKind::ERROR);
    }
    // Listed from what the system could tell without a password, then refused when opened.
    if (opened == OPEN_ACCESS_DENIED) session.ShowMessage(NO_RIGHTS_TEXT, MsgKind::WARNING);
    // A directory that could not be read is told; its card is left at that.
    bool read = session.m_Disk.ReadFAT();
    if (!read) session.ReportCardFailure();
    if (read || !session.m_Disk.m_DirectoryUnreadable) ResumeInterruptedMove(session);
  }
  FillClipList(session);
}

void OnCardSelectionChanged(CCardSession& session, int index) {
  if (session.m_Busy || index < 0 || index >= static_cast<int>(session.m_CardList.size())) return;
  session.m_SelectedCard = index;
  SelectCard(session);
}

void FillClipList(CCardSession& session) {
  session.BeginBusy();
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    session.Host().UpdateThumbnail(slot);
    session.Host().UpdateSlotLabel(slot);
    session.Host().ClearSlotSelection(slot);
  }
  ShowClockPreview(session);
  session.Host().ScrollToSlot(0);
  session.EndBusy();
}

void OnFormat(CCardSession& session, const RecoveryScan* recoverable) {
  CDisk& disk = session.m_Disk;
  // A card too small for the layout cannot be formatted (the command is disabled for it).
  if (!disk.m_Open || disk.m_TotalClusters == 0) return;
  if (session.ShowMessage(FORMAT_QUESTION_TEXT, MsgKind::QUESTION_DEFAULT_NO) != ID_YES) return;
  if (recoverable && !AskToFormatOverClips(session, *recoverable)) return;
  CapacityResult real = CheckCapacityFirst(session);
  if (real == CapacityResult::SMALLER) return;
  disk.Format();
  // Success is only reported once the blank frame is on the medium too.
  bool done = real == CapacityResult::GENUINE && disk.WriteFAT() && disk.WriteBlankFrame() && disk.Flush();
  if (done) {
    ForgetInterruptedMove(session);  // an empty card has no clip at risk
    FillClipList(session);
    session.ShowMessage(FORMAT_DONE_TEXT, MsgKind::INFORMATION);
  } else {
    if (real == CapacityResult::GENUINE) session.ReportCardFailure();  // the check told its own failure
    // Rereading shows what the card really holds now.
    DiscoverCards(session, true);
  }
}
