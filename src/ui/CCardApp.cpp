#include "ui/CCardApp.h"

#include <QApplication>

#include "app/Log.h"
#include "app/Profile.h"
#include "display/DisplayLayer.h"
#include "media/MediaLayer.h"
#include "platform/CIniFile.h"
#include "platform/CInstanceLock.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/ProgramPath.h"
#include "ui/CMainWin.h"
#include "ui/SessionEnd.h"

int CCardApp::Run(int& argc, char** argv) {
  CInstanceLock instance;
  // A second copy ends silently and leaves the first alone.
  if (!instance.Acquire()) return 0;
  QApplication application(argc, argv);
  CIniFile settings(SettingsFilePath(".ini"));
  SetProfile(&settings);
  SetLogPath(SettingsFilePath(".log"));
  InstallMediaLayer();
  InstallDisplayLayer();
  // No card is ever made here: an image that took a drive number would hide a real card reader.
  CLinuxDriveAccess drives;
  {
    CMainWin window(&drives);
    CSessionEnd sessionEnd([&window] { window.EndSession(); });
    window.StartDeviceMonitor();
    window.exec();
  }
  SetProfile(nullptr);
  return 0;
}
