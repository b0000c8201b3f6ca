// The Recover dialog: the clips found on a card whose directory is damaged, each with its title frame
// as a thumbnail, what is known of it and a choice of slot, and where the old directory is saved.
// Choosing a slot another clip has swaps the two, so a choice is always one the card can take.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "ops/ClipRecovery.h"

class QLabel;
class QPushButton;
class QTableWidget;
class CCardSession;

class CRecoverDialog : public QDialog {
public:
  // Reads each clip's first cluster for its thumbnail (session's card); choice: the slots to begin with.
  CRecoverDialog(QWidget* parent, CCardSession& session, const RecoveryScan& scan, std::vector<int> choice);

  const std::vector<int>& Choice() const { return m_Choice; }
  // Where the old directory goes; empty: the state folder.
  const std::string& BackupPath() const { return m_Backup; }

  // The controls, for tests.
  QTableWidget* Table() const { return m_Table; }
  QPushButton* WriteButton() const { return m_Write; }
  QPushButton* ChangeButton() const { return m_Change; }
  // Chooses slot (0..8, NO_SLOT) for clip row as the slot list of that row does.
  void ChooseSlot(int row, int slot);

private:
  void AddRow(int row, const FoundClip& clip);
  void ShowChoice();
  void OnChange();

  CCardSession& m_Session;
  const RecoveryScan& m_Scan;
  std::vector<int> m_Choice;
  std::string m_Backup;
  QTableWidget* m_Table = nullptr;
  QLabel* m_BackupLabel = nullptr;
  QPushButton* m_Write = nullptr;
  QPushButton* m_Change = nullptr;
};
