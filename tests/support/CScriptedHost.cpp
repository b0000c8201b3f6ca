/*
 * Plays the user and the window at once: questions and file dialogs take the next queued answer,
 * and the calls made on the host leave traces a test reads afterwards. Traces written to m_Calls
 * share one order, so a test can check what came before what. Percentages and event pumps stay out
 * of that list and are kept in m_Percents and m_Pumps.
 */
#include "support/CScriptedHost.h"

#include <algorithm>

int CScriptedHost::ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string&) {
  m_Calls.push_back("message " + std::to_string(textId));
  m_Messages.push_back(textId);
  m_MessageTexts.push_back(text);
  // Only questions use up m_Answers: a queued answer survives a plain message and goes to the next
  // question.
  bool question = kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO;
  if (!question) return ID_OK;
  if (m_Answers.empty()) return ID_NO;
  int answer = m_Answers.front();
  m_Answers.pop_front();
  return answer;
}

bool CScriptedHost::PickFile(FileDialog which, std::string& path) {
  m_Calls.push_back("pick " + std::to_string(static_cast<int>(which)) + " " + path);
  if (m_Files.empty()) return false;
  path = m_Files.front();
  m_Files.pop_front();
  // A queued empty string is used up and counts as cancel, leaving path empty; an empty queue
  // cancels with path unchanged.
  return !path.empty();
}

void CScriptedHost::ShowProgress(bool visible, std::uint32_t total) {
  m_Calls.push_back(visible ? "progress-begin " + std::to_string(total) : "progress-end");
}
void CScriptedHost::SetProgressPosition(std::uint32_t position) { m_Calls.push_back("position " + std::to_string(position)); }
void CScriptedHost::SetProgressPercent(int percent) { m_Percents.push_back(percent); }

void CScriptedHost::ProcessEvents() {
  ++m_Pumps;
  // The hook runs again on each pump from the limit on: with 3, at pumps 3, 4, 5 and so on, so it
  // must bear repeated calls.
  if (m_AbortAfterPumps >= 0 && m_Pumps >= m_AbortAfterPumps && m_OnAbort) m_OnAbort();
}

void CScriptedHost::SetWaitCursor(bool on) { m_Calls.push_back(on ? "wait-on" : "wait-off"); }
void CScriptedHost::UpdateControls() { m_Calls.push_back("update-controls"); }
void CScriptedHost::UpdateThumbnail(int slot) { m_Calls.push_back("thumbnail " + std::to_string(slot)); }
void CScriptedHost::UpdateSlotLabel(int slot) { m_Calls.push_back("label " + std::to_string(slot)); }
void CScriptedHost::ClearSlotSelection(int slot) { m_Calls.push_back("clear-selection " + std::to_string(slot)); }
void CScriptedHost::SelectSlot(int slot) {
  m_SelectedSlot = slot;
  m_Calls.push_back("select " + std::to_string(slot));
}
void CScriptedHost::ScrollToSlot(int slot) { m_Calls.push_back("scroll " + std::to_string(slot)); }

void CScriptedHost::ShowCardList(const std::vector<CardListItem>& items, int selected) {
  m_CardList = items;
  m_CardListSelected = selected;
  m_Calls.push_back("card-list " + std::to_string(items.size()) + " " + std::to_string(selected));
}

void CScriptedHost::ShowClipPreview(const CPicture* picture) {
  m_HasClipPreview = picture != nullptr;
  m_Calls.push_back(picture ? "clip-preview" : "clip-preview-clear");
}
void CScriptedHost::ShowClockPreview(const CPicture* picture) {
  m_HasClockPreview = picture != nullptr;
  m_Calls.push_back(picture ? "clock-preview" : "clock-preview-clear");
}

// Matches a whole entry, number included: "progress-begin 100" is found, "progress-begin" alone is
// not.
bool CScriptedHost::Called(const std::string& call) const {
  return std::find(m_Calls.begin(), m_Calls.end(), call) != m_Calls.end();
}
