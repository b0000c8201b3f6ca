// The window's state without the window: the current card, the current clip and its path, the card
// list, the busy and abort flags, and the long-operation protocol. Every operation of src/ops works on
// one session: the user through its CHost, everything else through its services.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "card/CDisk.h"
#include "ops/CHost.h"
#include "ops/CServices.h"
#include "ops/IJournalStore.h"
#include "video/CDvSource.h"
#include "video/IVideoImporter.h"

// A compaction move of the current card that was cut off: the clip that starts at from may be damaged
// until the move is finished (resumable: its journal is here, so the move is finished first) or the
// clip is compared with its file or deleted.
struct InterruptedMove {
  bool resumable = false;
  std::int32_t from = -1;  // -1: no move of this card was cut off
  std::string journal;     // its journal's name in the store (empty: none)
};

class CCardSession {
public:
  // services: built by the front end (not owned); it outlives the session.
  CCardSession(CHost& host, IDriveAccess* drives, CServices& services);
  CCardSession(const CCardSession&) = delete;
  CCardSession& operator=(const CCardSession&) = delete;

  CHost& Host() { return m_Host; }
  CServices& Services() { return m_Services; }
  IFiles& Files() { return *m_Services.files; }
  CLog& Log() { return *m_Services.log; }
  IProfile& Settings() { return *m_Services.settings; }
  const CTexts& Texts() const { return m_Services.texts; }
  // Message boxes through the host, in the services' language.
  CMessages Messages() const { return CMessages(&m_Host, &m_Services.texts); }
  int ShowMessage(int textId, MsgKind kind) const { return Messages().ShowMessage(textId, kind); }
  int ShowMessageText(int textId, const std::string& text, MsgKind kind) const {
    return Messages().ShowMessageText(textId, text, kind);
  }
  int ShowFormatted(int textId, MsgKind kind, ...) const;
  int ShowMessageWith(int textId, const std::string& argument, MsgKind kind) const {
    return Messages().ShowMessageWith(textId, argument, kind);
  }
  // Tells the user the card's last failed transfer (CDisk::GetFailure: the read or the write error,
  // or the card gone); nothing when the failure was none of the card's. Always false, so a failure
  // path can return it.
  bool ReportCardFailure() const;
  // The same for a transfer made through the card's device itself (CDisk::NoteFailure).
  bool ReportCardError(bool write, int error = 0);

  // Long-operation protocol.
  // bytesPerStep: what one step moves to or from the card, for the rate shown; 0 shows the time left only.
  void BeginProgress(std::uint32_t total, std::uint32_t bytesPerStep = 0);
  void SetProgress(std::uint32_t position);
  bool PumpMessages();  // dispatches waiting events, returns the abort flag
  void EndProgress();  // also lets go of a card that was taken out meanwhile
  // The usual frame of an operation: BeginProgress or EndProgress, then the controls updated for the
  // session's new state.
  void BeginOperation(std::uint32_t total, std::uint32_t bytesPerStep = 0);
  void EndOperation();
  void RequestAbort() { m_Abort = true; }  // the Abort button; failing steps set it too
  // Busy without progress (discovery, list refills), under the wait cursor.
  void BeginBusy();
  void EndBusy();

  bool IsCardReady() const { return m_Disk.m_Open && m_Disk.m_DirectoryValid; }
  bool IsSlotUsed(int slot) const;
  // The slot whose clip an interrupted move put at risk, or -1.
  int AtRiskSlot() const;

  CDisk m_Disk;                  // the current card
  CDvSource m_Clip;              // the current clip
  std::string m_ClipPath;        // the current clip file ("General"/"File")
  VideoImportOptions m_ImportOptions;  // how a video file that is not DV is converted
  std::vector<CardListItem> m_CardList;
  int m_SelectedCard = -1;       // index into m_CardList
  bool m_Busy = false;
  bool m_Abort = false;
  bool m_NoCard = true;
  bool m_RefreshLock = false;
  bool m_PreviewWarned = false;  // the warning that previews need the media components was shown
  // Where compaction moves are journalled (not owned); null: moves run without a journal.
  IJournalStore* m_Journals = nullptr;
  InterruptedMove m_Interrupted;  // of the current card, as its last open or move left it
  bool m_CopyIncomplete = false;  // the current card's record says a copy onto it was cut off

private:
  void ForgetGoneCard();

  CHost& m_Host;
  CServices& m_Services;
  void ShowRate(std::uint32_t position);

  std::uint32_t m_ProgressTotal = 0;
  int m_LastPercent = -1;
  std::uint32_t m_StepBytes = 0;
  bool m_RateFromSet = false;   // the first position after BeginProgress has been seen
  std::uint32_t m_RateFrom = 0;  // that position, which the rate is measured from
  std::chrono::steady_clock::time_point m_ProgressStart;  // when it was seen
  std::chrono::steady_clock::time_point m_RateShown;
};
