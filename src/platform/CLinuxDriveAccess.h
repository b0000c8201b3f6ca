// Physical drives on Linux: drive 0 is the disk of the root file system, the other whole disks of
// /sys/block follow in name order as drives 1, 2, ...; an image file named in the settings
// ("Cards"/"Image%d") stands for its drive unless a real card is in that drive. Only removable media
// opens, only exclusively, and locked for as long as it is open.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/Profile.h"
#include "card/IBlockDevice.h"
#include "platform/CardLock.h"

class CDesktopCards;

constexpr int MAX_IMAGE_DRIVE = 15;

// What opening a card uses besides its path (none owned): the desktop's disk service, through which
// a node this user may not open, or a mounted one, is tried (null: none), the log (null: nowhere)
// and the card's name ("CARD2") for a question about it.
struct CardOpening {
  CDesktopCards* desktop = nullptr;
  CLog* log = nullptr;
  std::string cardName;
  COpenCards* cards = nullptr;  // lists an image file opened as a card while it is open
};

class CLinuxDriveAccess : public IDriveAccess {
public:
  // sysRoot and deviceRoot hold the block/ tree and the device nodes; rootDisk names the disk of
  // the root file system (empty: found from the mount of "/"). Tests give a fake tree.
  explicit CLinuxDriveAccess(std::string sysRoot = "/sys", std::string deviceRoot = "/dev",
                             std::string rootDisk = {});
  ~CLinuxDriveAccess() override;

  int OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) override;
  DriveProbe ProbeDrive(int physicalDrive) override;
  // The whole disk named name could be a card: a drive that discovery probes, or the device of a
  // card image entry.
  bool IsCardCandidate(const std::string& name) const;
  // True once the desktop's disk service has answered: its password prompt can be tried again.
  bool RetriesAfterDenial() const override;

  // An image file for drive 1..15 that wins over the settings file (vintrel-cli --image).
  void SetImage(int drive, const std::string& path);
  // Serve image files only: every drive without an image answers "no card" (runs on images never
  // reach a real disk).
  void SetImagesOnly(bool imagesOnly) { m_ImagesOnly = imagesOnly; }
  // The image file or device node that OpenDrive opens for a drive (empty when none), not opened.
  std::string PathFor(int physicalDrive) const;
  // A password that the desktop's disk service needs is asked for on this process's terminal
  // (the command line; the window relies on the desktop's own agent).
  void UseTerminalAgent();
  // The front end's services (not owned; they outlive the drives): the settings file with the image
  // entries (none until set), the log (nowhere until set) and the user's message boxes, which the
  // desktop's disk service asks and tells through (questions answer No until set).
  void SetSettings(IProfile& settings) { m_Settings = &settings; }
  // The list of open cards that the program's file system refuses to write over (not owned).
  void SetOpenCards(COpenCards& cards) { m_Cards = &cards; }
  void SetLog(CLog& log);
  void SetMessages(const CMessages& messages);
  // Whole-disk names by drive number: [0] is the root disk ("" when not found), then the others.
  std::vector<std::string> ListDrives() const;

private:
  CardOpening Opening(const std::string& cardName) const;
  // The path that stands for a drive and whether it is an image entry; empty when none.
  std::string ChoosePath(int physicalDrive, bool& image) const;
  std::string ImageFor(int drive) const;
  bool IsRemovableDisk(const std::string& name) const;
  bool IsCardDisk(const std::string& name) const;
  std::string FindRootDisk() const;
  std::string WholeDiskOf(const std::string& name) const;

  std::string m_SysRoot;
  std::string m_DeviceRoot;
  std::string m_RootDisk;
  std::map<int, std::string> m_Images;
  bool m_ImagesOnly = false;
  CNoProfile m_NoSettings;
  IProfile* m_Settings = &m_NoSettings;
  COpenCards* m_Cards = nullptr;
  CLog m_NoLog;
  CLog* m_Log = &m_NoLog;
  bool m_AgentStarted = false;
  std::unique_ptr<CDesktopCards> m_Desktop;  // the desktop's disk service, for users without rights
};

// True when both paths name the same file, or the same block device.
bool IsSameFile(const std::string& first, const std::string& second);

// Opens a block device or an image file for reading and writing, exclusively for block devices.
// The card stays locked (LockCard) while the device is open. OPEN_OK with device set,
// OPEN_ACCESS_DENIED, OPEN_IN_USE, or OPEN_NO_CARD (missing, busy, or of size 0).
int OpenCardDevice(const std::string& path, bool removable, std::unique_ptr<IBlockDevice>& device,
                   const CardOpening& opening = {});
// A file system of the whole disk of block device number disk (or of a partition of it) is mounted.
bool IsDiskMounted(dev_t disk);
// Lists a block device or an image file as a card without writing, locking or unmounting anything;
// OPEN_IN_USE when another program holds it. With desktop, a node this user may not open is
// listed through the disk service (no password asked).
DriveProbe ProbeCardDevice(const std::string& path, CDesktopCards* desktop = nullptr);
