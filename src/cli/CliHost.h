// The front end of vintrel-cli for the operations: progress goes to stderr, file dialogs are answered
// from the command's arguments, and the views are kept as plain state the commands print.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/CHost.h"
#include "ops/CWriteLedger.h"

struct CliContext;

class CliHost : public CHost {
public:
  explicit CliHost(CliContext& context) : m_Context(context) {}

  // Paths that answer the file dialogs, in the order they are asked; an empty queue cancels.
  std::deque<std::string> m_Files;
  int m_SelectedSlot = -1;
  bool m_Quiet = false;  // no progress output (it is drawn only when stderr is a terminal anyway)

  // What the views were last told.
  std::vector<CardListItem> m_CardList;
  int m_CardListSelected = -1;
  CPicture m_ClockPreview;  // empty when cleared
  CPicture m_ClipPreview;

  // The run's messages: the save dialogs ask it before a file is replaced; the bar shares its terminal.
  CliContext& m_Context;
  // When set, the thumbnail view takes each used slot's clip info (its title) into the slot table.
  CCardSession* m_Session = nullptr;

  // Messages are the run's: printed by the context.
  int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) override;
  bool PickFile(FileDialog which, std::string& path) override;
  void ShowProgress(bool visible, std::uint32_t total) override;
  void SetProgressPosition(std::uint32_t position) override;
  void SetProgressPercent(int percent) override;
  void ProcessEvents() override;
  void SetWaitCursor(bool) override {}
  void UpdateControls() override {}
  void UpdateThumbnail(int slot) override;
  void UpdateSlotLabel(int) override {}
  void ClearSlotSelection(int) override {}
  void SetProgressRate(const std::string& text) override;
  void SelectSlot(int) override {}
  void ScrollToSlot(int) override {}
  int GetSelectedSlot() override { return m_SelectedSlot; }
  void ShowCardList(const std::vector<CardListItem>& items, int selected) override;
  void ShowClipPreview(const CPicture* picture) override;
  void ShowClockPreview(const CPicture* picture) override;

private:
  void DrawProgress();

  bool m_Terminal = false;  // stderr is a terminal: draw the progress bar
  int m_Percent = 0;
  std::string m_Rate;       // "20.0 MB/s, 0:42 left", empty until known
};

// Ctrl-C: the next ProcessEvents of a running operation presses Abort. Safe in a signal handler.
void RequestCliAbort();

// A command's card session: the window's first discovery, then the card that --drive N picks.
class CliCardSession {
public:
  explicit CliCardSession(CliContext& context);
  CliCardSession(const CliCardSession&) = delete;
  CliCardSession& operator=(const CliCardSession&) = delete;

  // Discovers the cards and selects --drive N when given. False (told on stderr) when N is no card.
  bool Discover();
  // Discover, then require an open card, formatted when ready is true. False (told on stderr) if not.
  bool OpenCard(bool ready);
  // OpenCard(true), then require slot to hold a clip. False (told on stderr) if not.
  bool OpenCardWithClip(int slot);
  // Before OpenCard: keep a ledger of every write to the card, for VerifyWritten.
  void RecordWrites();
  // Reads back from the card what was written since RecordWrites and compares. False (told) on a
  // difference.
  bool VerifyWritten(std::uint64_t* differsAt = nullptr);

  CliContext& m_Context;
  CliHost m_Host;
  CCardSession m_Session;

private:
  std::unique_ptr<CLedgerDriveAccess> m_Ledger;
};
