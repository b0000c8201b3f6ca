#include "ui/CCardApp.h"

#include <QApplication>
#include <cstdint>

#include "app/Log.h"
#include "app/Profile.h"
#include "display/DisplayLayer.h"
#include "media/MediaLayer.h"
#include "ops/CServices.h"
#include "platform/CacheFolder.h"
#include "platform/CIniFile.h"
#include "platform/CInstanceLock.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CLinuxFiles.h"
#include "platform/ProgramPath.h"
#include "toml/CTomlDescriptionReader.h"
#include "ui/CGuardedApplication.h"
#include "ui/CMainWin.h"
#include "ui/MainWinLayout.h"
#include "ui/SessionEnd.h"

namespace {
constexpr int SETTINGS_TURN_WAIT_MS = 5000;
}

int CCardApp::Run(int& argc, char** argv) {
  CInstanceLock instance;
  // A second copy ends silently and leaves the first alone. A lock that cannot be had at all (a
  // foreign or planted file) is no second copy: the window runs without it.
  InstanceLockResult lock = instance.Acquire();
  if (lock == InstanceLockResult::RUNNING) return 0;
  // A copy whose window has just closed may still be writing its settings: they are read once it is
  // done (or after a few seconds, should it hang).
  CInstanceLock settingsTurn("Qiv_Vintrel.settings");
  settingsTurn.Acquire(SETTINGS_TURN_WAIT_MS);
  CGuardedApplication application(argc, argv);
  QApplication::setFont(DialogFont());
  CIniFile settings(SettingsFilePath(".ini"));
  CLog log(SettingsFilePath(".log"), settings);
  if (lock == InstanceLockResult::UNAVAILABLE) log.LogMessage("instance lock unavailable: %s", instance.GetPath().c_str());
  // The cards the window opens, which its file system never writes over.
  COpenCards cards;
  CLinuxFiles files(cards);
  files.GuardCardImages(settings, {});
  CMediaLayer media(files);
  CDisplayLayer display;
  CServices services(files);
  services.settings = &settings;
  services.log = &log;
  media.Provide(services);
  display.Provide(services);
  CTomlDescriptionReader descriptions;
  services.descriptionReader = &descriptions;
  services.cacheFolder = UserCacheFolder();
  // No card is ever made here: an image that took a drive number would hide a real card reader.
  CLinuxDriveAccess drives;
  drives.SetOpenCards(cards);
  drives.SetSettings(settings);
  drives.SetLog(log);
  {
    CMainWin window(&drives, services);
    // The window is the one door to the user, also for the disk service and for running out of memory.
    drives.SetMessages(window.Session().Messages());
    application.SetMessages(window.Session().Messages());
    CSessionEnd sessionEnd([&window] { window.EndSession(); });
    window.StartDeviceMonitor(
        [&drives](const std::string& name, std::uint64_t) { return drives.IsCardCandidate(name); });
    window.exec();
    // The window is gone from the screen: a new start may show its window now, however long the
    // settings take to write on a busy disk.
    instance.Release();
  }
  application.SetMessages(CMessages());
  settingsTurn.Release();
  return application.RanOutOfMemory() ? 1 : 0;
}
