/*
 * Sorts a path by its file type before it is opened as a card: regular files pass at once, block
 * devices are judged by their disk, and what is refused is logged if there is a log.
 */
#include "platform/CardImage.h"

#include <sys/stat.h>

#include "platform/CLinuxDriveAccess.h"
#include "platform/RemovableRule.h"

bool IsAcceptedImage(const std::string& path, const std::string& sysRoot, const CardDiskRule& isCardDisk) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return true;  // a missing file: opening it tells "no card"
  if (S_ISREG(status.st_mode)) return true;
  if (!S_ISBLK(status.st_mode)) return false;  // a pipe or a character device is never a card
  // A partition is judged by the disk it lies on: for sdb1 the rule is asked about sdb.
  std::string disk = WholeDiskName(sysRoot, status.st_rdev);
  return !disk.empty() && isCardDisk(disk);
}

int OpenCardImage(const std::string& path, const std::string& sysRoot, const CardDiskRule& isCardDisk,
                  std::unique_ptr<IBlockDevice>& device, const CardOpening& opening) {
  if (!IsAcceptedImage(path, sysRoot, isCardDisk)) {
    if (opening.log) {
      opening.log->LogMessage("card image %s is not a file or a removable disk, not opened", path.c_str());
    }
    return OPEN_NO_CARD;
  }
  return OpenCardDevice(path, true, device, opening);
}
