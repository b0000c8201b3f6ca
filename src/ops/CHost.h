// What the operations need from the front end that runs them (the window, vintrel-cli, or a test's
// scripted host): message boxes, file dialogs, the progress display, the event pump and the views of
// the card. It is the one way an operation reaches the user.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/Messages.h"

class CPicture;

// The file dialogs of the window.
enum class FileDialog {
  OPEN_CLIP,        // open: DV, AVI and other video files
  READ_CLIP,        // save: DV files, default extension ".dv"
  CONVERT_CLIP,     // save: DV files, the converted copy of a type-2 AVI
  CONVERT_VIDEO,    // save: DV files, a video file converted to DV; proposes NAME.dv beside it
  READ_CLOCK,       // save: clock files ".clk"
  WRITE_CLOCK,      // open: clock files ".clk"
  SAVE_CARD,        // save: card files ".card"
  RESTORE_CARD,     // open: card files ".card"
  SAVE_DESCRIPTION,   // save: card descriptions ".toml"
  APPLY_DESCRIPTION,  // open: card descriptions ".toml"
};

struct CardListItem {
  std::string text;  // "CARD%d  (%d MB)", or the "Empty" text
  int drive = -1;    // the number n given to CDisk::Open; -1 for "Empty"
};

class CHost : public IMessageSink {
public:
  // path: the proposed name on entry, the chosen path on return. False when cancelled.
  virtual bool PickFile(FileDialog which, std::string& path) = 0;

  // Progress display, shown between BeginProgress and EndProgress of the session.
  virtual void ShowProgress(bool visible, std::uint32_t total) = 0;
  virtual void SetProgressPosition(std::uint32_t position) = 0;
  // percent text "%d %%" changed (called at most 101 times per operation)
  virtual void SetProgressPercent(int percent) = 0;
  // The rate and the time left ("20.0 MB/s, 0:42 left"), refreshed about twice a second; empty at
  // the start of an operation.
  virtual void SetProgressRate(const std::string& text) = 0;
  // Dispatches waiting events so the front end repaints and its Abort works (CCardSession::RequestAbort).
  virtual void ProcessEvents() = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // The session is no longer busy (the end of an operation with progress or of a busy spell).
  virtual void OperationEnded() {}

  // Views, recomputed from the session's state.
  virtual void UpdateControls() = 0;
  virtual void UpdateThumbnail(int slot) = 0;
  virtual void UpdateSlotLabel(int slot) = 0;
  virtual void ClearSlotSelection(int slot) = 0;  // clear the row's selected and focused states
  virtual void SelectSlot(int slot) = 0;          // make the row the selected and focused one
  virtual void ScrollToSlot(int slot) = 0;
  virtual int GetSelectedSlot() = 0;  // -1 when no slot is selected
  virtual void ShowCardList(const std::vector<CardListItem>& items, int selected) = 0;
  // The clip and clock preview boxes; nullptr clears the box.
  virtual void ShowClipPreview(const CPicture* picture) = 0;
  virtual void ShowClockPreview(const CPicture* picture) = 0;
};
