// The window's side of recovering a card whose directory is damaged: while such a card is current it
// is scanned a slice at a time between the window's events (never while an operation runs), the hint
// beside "Not formatted" says how many clips were found, the Recover clips... button shows them in the
// Recover dialog, and Format asks once more, naming them.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "ops/ClipRecovery.h"
#include "ui/CPlayerWin.h"

class QLabel;
class QPushButton;
class QWidget;
class CCardSession;

class CRecoveryHint : public QObject {
public:
  // window: the main window, which lays out the hint (the line under the free-space label) and the
  // button (beside Format). runDialog runs the Recover dialog.
  CRecoveryHint(QWidget& window, CCardSession& session, DialogRunner runDialog);
  ~CRecoveryHint() override;

  void SetCaptions();
  // The card, its directory or the busy flag may have changed: start, go on with or drop the scan,
  // and show the hint and the button accordingly.
  void Update();
  // The clips of the current directory once its scan is done, else null.
  const RecoveryScan* Found() const { return m_Done ? &m_Scan : nullptr; }
  // Format: on a card whose directory is damaged, the scan is ended first (behind the progress
  // display) so that the question can name what would be lost.
  void OnFormat();
  // The Recover clips... button.
  void OnRecover();

  QLabel* Hint() const { return m_Hint; }
  QPushButton* Button() const { return m_Button; }

private:
  bool IsDamagedCard() const;
  void Restart();
  void OnSlice();
  void ShowHint();
  // The scan of the current directory to its end, shortened clips included. False when stopped.
  bool CompleteScan(RecoveryScan& scan);

  CCardSession& m_Session;
  DialogRunner m_RunDialog;
  QWidget& m_Window;
  QLabel* m_Hint = nullptr;
  QPushButton* m_Button = nullptr;
  QTimer m_Timer;
  std::unique_ptr<CRecoveryScanner> m_Scanner;
  std::uint64_t m_Directory = 0;  // the directory the scan is of (CDisk::m_DirectoryReads)
  bool m_Done = false;
  bool m_Shortened = false;  // m_Scan's clips have had their titles looked at (ShortenToTitles)
  bool m_Scanning = false;  // m_Scanner is reading: nothing may replace it
  RecoveryScan m_Scan;
};
