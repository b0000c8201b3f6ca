// The main window: the card, clip, clock and slot commands over one CCardSession, which it serves as
// CHost: message boxes, file dialogs, progress, event pump and views.
#pragma once
#include <QDialog>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/Messages.h"
#include "ops/CCardSession.h"
#include "ops/CHost.h"
#include "platform/CDiskEventFilter.h"
#include "platform/CStateFolder.h"
#include "ui/FileDialogs.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLayout;
class QVBoxLayout;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class CPictureBox;
class CRecoveryHint;
class CSlotList;
class CUdevMonitor;
struct ClockInputs;
struct ControlTemplate;
struct PlacementRequest;
enum class Arrangement;

class CMainWin : public QDialog, public CHost {
  Q_OBJECT
public:
  // drives: how cards are opened (not owned; may be null). services: the start-up's (not owned).
  // dialogs: the file dialogs (not owned); null for the real ones.
  CMainWin(IDriveAccess* drives, CServices& services, IFileDialogs* dialogs = nullptr);
  ~CMainWin() override;

  CCardSession& Session() { return m_Session; }
  QWidget* Control(int id) const;
  CSlotList* SlotList() const { return m_SlotList; }
  CPictureBox* PreviewBox() const { return m_PreviewBox; }
  CPictureBox* ClockBox() const { return m_ClockBox; }
  CRecoveryHint* Recovery() const { return m_Recovery.get(); }
  Arrangement GetArrangement() const { return m_Arrangement; }
  void SetArrangement(Arrangement arrangement);
  // The size the window opens with: the template's, or what the controls need where that is more.
  QSize DefaultSize() const;
  // Opens on a screen that exists now: at saved (the client rectangle; null when none) when that is
  // still on a screen, else centred on the screen under the pointer; never larger than the screen.
  void PlaceOnScreen(const QRect& saved);

  void UpdateSelectionControls();
  void SetCaptions();
  // A device arrived or went away (udev): refresh the card list unless an operation runs.
  void OnDeviceChange(int eventCode, int eventData);
  // Listens to udev for card arrival and removal; candidate(name, number) tells which whole disks may
  // be cards. False when udev is unavailable.
  bool StartDeviceMonitor(CDiskEventFilter::Candidate candidate);
  // The session ends (logout, termination request): Abort, then close once no operation runs.
  // Messages from then on are not shown; questions are answered No.
  void EndSession();

  // CHost
  bool PickFile(FileDialog which, std::string& path) override;
  void ShowProgress(bool visible, std::uint32_t total) override;
  void SetProgressPosition(std::uint32_t position) override;
  void SetProgressPercent(int percent) override;
  void SetProgressRate(const std::string& text) override;
  void ProcessEvents() override;
  void SetWaitCursor(bool on) override;
  void OperationEnded() override;
  void UpdateControls() override;
  void UpdateThumbnail(int slot) override;
  void UpdateSlotLabel(int slot) override;
  void ClearSlotSelection(int slot) override;
  void SelectSlot(int slot) override;
  void ScrollToSlot(int slot) override;
  int GetSelectedSlot() override;
  void ShowCardList(const std::vector<CardListItem>& items, int selected) override;
  void ShowClipPreview(const CPicture* picture) override;
  void ShowClockPreview(const CPicture* picture) override;

  // CHost: the message boxes
  int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) override;

  // Command handlers (the buttons, lists and keys call these).
  void OnStartTimer();
  // A refresh of the card list (Refresh, a device change, another language).
  void Rediscover();
  void OnLoop();
  void OnPreviewClip();
  void OnCreateClock();
  void OnLanguageChanged(int index);
  // The card list's context menu at point (in the list's coordinates).
  void OnCardListMenu(const QPoint& point);

protected:
  // Runs a prepared message box; tests answer here instead of waiting on a real box.
  virtual int RunMessageBox(QMessageBox& box);
  // Hooks for the player window and the clock wizard, which live in their own classes.
  virtual void RunPlayer(const std::string& clipFile);
  virtual void PreviewSlot(int slot);
  virtual bool RunClockWizard(ClockInputs& inputs);
  // Runs a context menu at a screen position; returns the chosen action or null. Tests choose here.
  virtual QAction* RunContextMenu(QMenu& menu, const QPoint& at);
  // Runs the player or the clock wizard modally; tests drive the dialog here instead of waiting on it.
  virtual int RunModalDialog(QDialog& dialog);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

private:
  void SetupControls();
  void SetupLayout();
  QLayout* GroupLayout(int groupId, QLayout* layout);
  void ArrangeLeftArea(Arrangement arrangement);
  PlacementRequest MakePlacementRequest(const QRect& saved) const;
  void EnsureOnScreen();
  void SetupConnections();
  void LoadConfig();
  void SaveConfig();
  void OnInitDialog();
  void OnDestroy();
  QWidget* CreateControl(const ControlTemplate& control);
  void SetEnabled(int id, bool on);
  bool IsClipOpen() const;
  bool IsSelectedSlotUsable(int slot) const;
  // The slot list's move (a drop, Ctrl+Left/Right): true when the clip of source now sits in target.
  bool MoveClip(int source, int target);

  CStateFolder m_StateFolder;  // the journals of interrupted compactions
  CCardSession m_Session;
  std::unique_ptr<IFileDialogs> m_OwnDialogs;
  IFileDialogs* m_FileDialogs;
  std::map<int, QWidget*> m_Controls;
  CPictureBox* m_PreviewBox = nullptr;
  CPictureBox* m_ClockBox = nullptr;
  CSlotList* m_SlotList = nullptr;
  QComboBox* m_CardList = nullptr;
  QComboBox* m_LanguageList = nullptr;
  QProgressBar* m_Progress = nullptr;
  QLabel* m_Percent = nullptr;
  QPushButton* m_Loop = nullptr;
  QTimer m_DiscoveryTimer;
  QTimer m_DeviceTimer;  // a burst of device events gives one refresh
  int m_DeviceEvent = 0;
  int m_DeviceEventData = 0;
  QGridLayout* m_LeftArea = nullptr;
  QVBoxLayout* m_ClipColumn = nullptr;
  QVBoxLayout* m_ClockColumn = nullptr;
  QGridLayout* m_ClipButtons = nullptr;
  Arrangement m_Arrangement{};
  int m_WaitCursorDepth = 0;
  bool m_Destroyed = false;
  bool m_SessionEnding = false;
  bool m_DiscoveryDue = false;  // the first discovery waits for the window's first paint
  std::unique_ptr<CRecoveryHint> m_Recovery;  // the hint and Recover clips... of a damaged card
  std::unique_ptr<CUdevMonitor> m_DeviceMonitor;
  QSocketNotifier* m_DeviceNotifier = nullptr;
};
