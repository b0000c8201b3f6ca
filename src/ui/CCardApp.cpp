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
#include "ui/MainWinLayout.h"
#include "ui/SessionEnd.h"

int CCardApp::Run(int& argc, char** argv) {
  CInstanceLock instance;
  // A second copy ends silently and leaves the first alone. A lock that cannot be had at all (a
  // foreign or planted file) is no second copy: the window runs without it.
  InstanceLockResult lock = instance.Acquire();
  if (lock == InstanceLockResult::RUNNING) return 0;
  QApplication application(argc, argv);
  QApplication::setFont(DialogFont());
  CIniFile settings(SettingsFilePath(".ini"));
  SetProfile(&settings);
  SetLogPath(SettingsFilePath(".log"));
  if (lock == InstanceLockResult::UNAVAILABLE) LogMessage("instance lock unavailable: %s", instance.GetPath().c_str());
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
  // The window is gone and its settings are written: a new start may show its window now, however
  // long the rest of the exit takes.
  instance.Release();
  SetProfile(nullptr);
  return 0;
}
