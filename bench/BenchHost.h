// A front end for benchmarks: no dialogs, no progress display, no views. Questions are answered
// with answer (No unless set), every other message with OK; the last error's text is kept.
#pragma once
#include <string>
#include <vector>

#include "ops/CHost.h"

class CQuietHost : public CHost {
public:
  int ShowMessageBox(int, MsgKind kind, const std::string& text, const std::string&) override {
    if (kind == MsgKind::ERROR) lastError = text;
    return kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO ? answer : ID_OK;
  }
  bool PickFile(FileDialog, std::string&) override { return false; }
  void ShowProgress(bool, std::uint32_t) override {}
  void SetProgressPosition(std::uint32_t) override {}
  void SetProgressPercent(int) override {}
  void ProcessEvents() override {}
  void SetWaitCursor(bool) override {}
  void UpdateControls() override {}
  void UpdateThumbnail(int) override {}
  void UpdateSlotLabel(int) override {}
  void ClearSlotSelection(int) override {}
  void SelectSlot(int) override {}
  void SetProgressRate(const std::string&) override {}
  void ScrollToSlot(int) override {}
  int GetSelectedSlot() override { return -1; }
  void ShowCardList(const std::vector<CardListItem>&, int) override {}
  void ShowClipPreview(const CPicture*) override {}
  void ShowClockPreview(const CPicture*) override {}

  int answer = ID_NO;
  std::string lastError;
};
