/*
 * Gets at a card through the disk service when a plain open has failed. OpenAfter sorts the errno,
 * has ReleaseMounts ask and unmount if file systems are mounted, tries the direct open again where
 * rights were not the trouble, and otherwise ends in OpenThroughService. Judge and ListedSize only
 * query the service. Unmounting and opening through the service call BeforeAuthorization first,
 * and m_ServiceSeen stays true once the service has described a disk.
 */
#include "platform/CDesktopCards.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/IBlockDevice.h"

namespace {
// Mount points of the running system's own files: a disk that holds one is never offered.
bool IsSystemMountPoint(const std::string& point) {
  static const std::set<std::string> SYSTEM = {"/",    "/boot", "/boot/efi", "/efi", "/usr", "/var",
                                               "/etc", "/home", "/opt",      "/srv", "/root"};
  if (SYSTEM.count(point)) return true;
  // The trailing slash keeps names such as /usrdata out. /home matches only exactly, so a card
  // mounted at /home/user/card is not taken for a system disk.
  return point.rfind("/usr/", 0) == 0 || point.rfind("/var/", 0) == 0 || point.rfind("/boot/", 0) == 0;
}

std::string JoinLines(const std::vector<std::string>& points) {
  std::string text;
  for (const std::string& point : points) text += (text.empty() ? "" : "\n") + point;
  return text;
}
}  // namespace

CDesktopCards::Verdict CDesktopCards::Judge(const std::string& node) {
  CUDisksDisk disk = m_Service.Describe(node);
  if (!disk.known) return Verdict::UNKNOWN;
  m_ServiceSeen = true;
  // The system hint outranks the removable flag, so a removable disk with that hint is still
  // refused.
  if (disk.hintSystem) return Verdict::NOT_CARD;
  return disk.removable ? Verdict::CARD : Verdict::UNKNOWN;
}

std::uint64_t CDesktopCards::ListedSize(const std::string& node) {
  CUDisksDisk disk = m_Service.Describe(node);
  m_ServiceSeen = m_ServiceSeen || disk.known;
  return disk.known && !disk.hintSystem ? disk.size : 0;
}

int CDesktopCards::OpenAfter(const std::string& node, int error, int& handle, const std::string& cardName) {
  handle = -1;
  bool denied = error == EACCES || error == EPERM;
  if (!denied && error != EBUSY) return OPEN_NO_CARD;
  CUDisksDisk disk = m_Service.Describe(node);
  m_ServiceSeen = m_ServiceSeen || disk.known;
  // Without the service, missing rights are reported to the caller, while a busy drive is merely
  // logged and passed over.
  if (!disk.known) {
    if (!denied) m_Log->LogMessage("drive %s is in use, skipped", node.c_str());
    return denied ? OPEN_ACCESS_DENIED : OPEN_NO_CARD;
  }
  if (disk.hintSystem) return OPEN_NO_CARD;
  if (!disk.mountPoints.empty() && !ReleaseMounts(node, disk, cardName)) return OPEN_NO_CARD;
  // EBUSY says nothing about rights, so the open is tried again after the unmount. A refusal for
  // rights now moves on to the service; any other error gives up.
  if (!denied) {
    // Without O_CREAT, O_EXCL makes Linux refuse a block device that is in use, such as a mounted
    // one.
    handle = ::open(node.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
    if (handle >= 0) return OPEN_OK;
    if (errno != EACCES && errno != EPERM) {
      m_Log->LogMessage("drive %s is in use, skipped", node.c_str());
      return OPEN_NO_CARD;
    }
  }
  return OpenThroughService(node, handle);
}

int CDesktopCards::OpenThroughService(const std::string& node, int& handle) {
  BeforeAuthorization();
  UDisksResult result = m_Service.OpenDevice(node, "rw", handle);
  // A write-protected card still lists and reads, as when opened directly.
  if (result == UDisksResult::READ_ONLY) result = m_Service.OpenDevice(node, "r", handle);
  if (result == UDisksResult::OK) {
    m_Log->LogMessage("drive %s opened through the disk service", node.c_str());
    return OPEN_OK;
  }
  m_Log->LogMessage("disk service did not open %s: %s", node.c_str(), m_Service.LastError().c_str());
  switch (result) {
    case UDisksResult::NOT_AUTHORIZED:
    case UDisksResult::ABSENT:
      return OPEN_ACCESS_DENIED;
    case UDisksResult::BUSY:
      // Its file systems are unmounted by now: another program holds it.
      return OPEN_IN_USE;
    default:
      // Shown once per card: discovery probes the card again at every refresh.
      if (m_Reported.insert(node).second) m_Messages.ShowMessage(SERVICE_FAILED_TEXT, MsgKind::ERROR);
      return OPEN_NO_CARD;
  }
}

bool CDesktopCards::ReleaseMounts(const std::string& node, const CUDisksDisk& disk, const std::string& cardName) {
  // Every mount point is checked before the question: a single system one rules out the whole disk
  // with nothing unmounted.
  for (const std::string& point : disk.mountPoints) {
    if (IsSystemMountPoint(point)) {
      m_Log->LogMessage("drive %s holds the system's file system %s, skipped", node.c_str(), point.c_str());
      return false;
    }
  }
  // Asked only for the card a command works on, and again at the next try after a No.
  std::string points = JoinLines(disk.mountPoints);
  std::string model = disk.model.empty() ? node : disk.model;
  // The shift turns bytes into MiB: 34359738368 becomes 32768.
  if (m_Messages.ShowFormatted(UNMOUNT_QUESTION_TEXT, MsgKind::QUESTION_DEFAULT_NO,
                               (cardName.empty() ? node : cardName).c_str(), static_cast<unsigned>(disk.size >> 20),
                               model.c_str(), points.c_str()) != ID_YES) {
    m_Log->LogMessage("drive %s is mounted and stays so", node.c_str());
    return false;
  }
  // Placed after the Yes, so a declined question does not use up the one-time hook.
  BeforeAuthorization();
  std::string failedAt;
  UDisksResult result = m_Service.UnmountAll(node, failedAt);
  if (result == UDisksResult::OK) return true;
  m_Log->LogMessage("disk service did not unmount %s: %s", failedAt.c_str(), m_Service.LastError().c_str());
  if (result == UDisksResult::NOT_AUTHORIZED) {
    m_Messages.ShowMessageWith(UNMOUNT_NO_RIGHTS_TEXT, failedAt, MsgKind::WARNING);
  } else if (result == UDisksResult::BUSY) {
    m_Messages.ShowMessageWith(UNMOUNT_BUSY_TEXT, failedAt, MsgKind::WARNING);
  } else {
    m_Messages.ShowMessage(SERVICE_FAILED_TEXT, MsgKind::ERROR);
  }
  return false;
}

void CDesktopCards::BeforeAuthorization() {
  if (!m_BeforeAuthorization) return;
  std::function<void()> hook = std::move(m_BeforeAuthorization);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly, and before
  // the call, so that a hook that leads back here does not run twice.
  m_BeforeAuthorization = nullptr;
  hook();
}
