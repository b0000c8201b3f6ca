// The clock wizard: one page (CPageClock1) that collects the four clock pictures and the options,
// loads the pictures and finds the centre of the hands. The caller looks only at m_Finished.
#pragma once
#include <QWizard>
#include <array>
#include <string>

#include "app/Messages.h"
#include "clock/CPicture.h"
#include "ops/ClockSettings.h"
#include "ui/CPlayerWin.h"
#include "ui/FileDialogs.h"

class CPageClock1;
class IFiles;
struct ClockInputs;

class CWizClock : public QWizard {
public:
  // dialogs: runs the browse dialogs, files: where the pictures are read (neither owned). messages:
  // the captions' language and where the pictures' failures are told.
  CWizClock(QWidget* parent, IFileDialogs& dialogs, IFiles& files, const CMessages& messages);
  ~CWizClock() override;

  CPageClock1& Page() { return *m_Page; }

  // The stored choices into the sheet and the page, and back.
  void LoadSettings(const CClockSettings& settings);
  void StoreSettings(CClockSettings& settings) const;
  // Hands over the loaded pictures, the centre and the options (after a successful Finish).
  void TakeInputs(ClockInputs& inputs);

  CPageClock1* m_Page;
  int m_Finished = 0;
  FileDialogRequest m_PictureFilter;  // the browse dialogs: ".bmp" and ".tga", all supported first
  std::string m_PictureFolder;     // where a browse opens when its name is empty; ends with '/'
  int m_CentreX = 0;
  int m_CentreY = 0;
  std::array<CPicture, CLOCK_PICTURE_COUNT> m_Pictures;
  IFileDialogs& m_FileDialogs;
  IFiles& m_Files;
  CMessages m_Messages;

protected:
  void showEvent(QShowEvent* event) override;
};

// "Create clock" up to the question: loads section "Clock" of settings into the wizard, runs it and,
// only when it finished, writes the choices back and fills inputs. False when the user cancelled.
bool RunCreateClockWizard(QWidget* parent, IFileDialogs& dialogs, IFiles& files, IProfile& settings,
                          const CMessages& messages, ClockInputs& inputs, const DialogRunner& run);
