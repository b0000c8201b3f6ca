// A CHost for tests: answers come from queues, every call is recorded in order.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "ops/CHost.h"

class CScriptedHost : public CHost {
public:

  // Queued answers; an empty queue answers No to questions and cancels file dialogs.
  std::deque<int> m_Answers;
  std::deque<std::string> m_Files;
  int m_SelectedSlot = -1;
  int m_AbortAfterPumps = -1;  // call the abort hook after this many pumps (-1 never)
  std::function<void()> m_OnAbort;

  // Recorded calls: "message 10031", "pick 1", "progress 100", "update-controls", ...
  std::vector<std::string> m_Calls;
  std::vector<int> m_Messages;  // text ids shown, in order
  std::vector<std::string> m_MessageTexts;
  std::vector<int> m_Percents;
  std::vector<CardListItem> m_CardList;
  int m_CardListSelected = -1;
  int m_Pumps = 0;
  bool m_HasClockPreview = false;
  bool m_HasClipPreview = false;

  int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) override;
  bool PickFile(FileDialog which, std::string& path) override;
  void ShowProgress(bool visible, std::uint32_t total) override;
  void SetProgressPosition(std::uint32_t position) override;
  void SetProgressPercent(int percent) override;
  void SetProgressRate(const std::string& text) override { m_Rates.push_back(text); }
  std::vector<std::string> m_Rates;
  void ProcessEvents() override;
  void SetWaitCursor(bool on) override;
  void UpdateControls() override;
  void UpdateThumbnail(int slot) override;
  void UpdateSlotLabel(int slot) override;
  void ClearSlotSelection(int slot) override;
  void SelectSlot(int slot) override;
  void ScrollToSlot(int slot) override;
  int GetSelectedSlot() override { return m_SelectedSlot; }
  void ShowCardList(const std::vector<CardListItem>& items, int selected) override;
  void ShowClipPreview(const CPicture* picture) override;
  void ShowClockPreview(const CPicture* picture) override;

  bool Called(const std::string& call) const;
};
