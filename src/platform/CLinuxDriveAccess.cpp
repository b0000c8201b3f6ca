#include "platform/CLinuxDriveAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/Log.h"
#include "app/Profile.h"
#include "platform/CardFileGuard.h"
#include "platform/CardImage.h"
#include "platform/CardLock.h"
#include "platform/RemovableRule.h"
#include "video/CDataFile.h"
#include "platform/CDesktopCards.h"
#include "platform/CPolkitTextAgent.h"

namespace fs = std::filesystem;

namespace {
// Virtual and aggregate disks are never cards.
constexpr const char* EXCLUDED_PREFIXES[] = {"loop", "ram", "zram", "dm-", "md", "sr", "nbd"};

bool IsExcluded(const std::string& name) {
  for (const char* prefix : EXCLUDED_PREFIXES) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class CLinuxBlockDevice : public IBlockDevice {
public:
  CLinuxBlockDevice(int handle, bool removable, std::uint64_t sectors)
      : m_Handle(handle), m_Removable(removable), m_Sectors(sectors) {
    // An image file that is open as a card must never be replaced by a file the program writes.
    struct stat status {};
    if (::fstat(m_Handle, &status) == 0 && S_ISREG(status.st_mode)) {
      m_Device = status.st_dev;
      m_Inode = status.st_ino;
      RegisterCardFile(m_Device, m_Inode);
    }
  }
  ~CLinuxBlockDevice() override {
    if (m_Inode != 0) UnregisterCardFile(m_Device, m_Inode);
    ::close(m_Handle);
  }
  bool IsRemovable() const override { return m_Removable; }
  std::uint64_t GetSectorCount() const override { return m_Sectors; }
  bool Seek(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    m_Position = offset;
    return true;
  }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    return Finish(::pread(m_Handle, buffer, size, static_cast<off_t>(m_Position)), moved, error);
  }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    return Finish(::pwrite(m_Handle, buffer, size, static_cast<off_t>(m_Position)), moved, error);
  }
  bool Flush() override { return ::fdatasync(m_Handle) == 0; }
  // Clean pages only: Flush has made every written page clean.
  bool DropCache() override { return ::posix_fadvise(m_Handle, 0, 0, POSIX_FADV_DONTNEED) == 0; }

  std::uint64_t NextDataOffset(std::uint64_t offset) override {
    off_t data = ::lseek(m_Handle, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return static_cast<std::uint64_t>(data);
    // ENXIO: nothing but a hole up to the end of an image. Block devices and other file systems
    // cannot tell: everything may hold data.
    return errno == ENXIO ? m_Sectors * 512 : offset;
  }
  // A card reads back from the card itself; an image file's medium is its file system, whose cache
  // holds what fdatasync has made durable.
  void ForgetCached() override {
    struct stat status {};
    if (::fstat(m_Handle, &status) == 0 && S_ISBLK(status.st_mode)) ::posix_fadvise(m_Handle, 0, 0, POSIX_FADV_DONTNEED);
  }
  bool IsImageFile() const override { return m_Inode != 0; }

private:
  bool Finish(ssize_t result, std::size_t& moved, int& error) {
    error = result < 0 ? errno : 0;
    moved = result < 0 ? 0 : static_cast<std::size_t>(result);
    if (result > 0) m_Position += static_cast<std::uint64_t>(result);
    return result >= 0;
  }

  int m_Handle;
  bool m_Removable;
  std::uint64_t m_Sectors;
  std::uint64_t m_Position = 0;
  std::uint64_t m_Device = 0;
  std::uint64_t m_Inode = 0;
};

// Size in bytes of an open block device or regular file; 0 when unknown.
std::uint64_t SizeOf(int handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return 0;
  if (S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
  std::uint64_t bytes = 0;
  if (S_ISBLK(status.st_mode) && ::ioctl(handle, BLKGETSIZE64, &bytes) == 0) return bytes;
  return 0;
}
}  // namespace

int OpenCardDevice(const std::string& path, bool removable, std::unique_ptr<IBlockDevice>& device,
                   CDesktopCards* desktop) {
  // O_EXCL on a block device fails while it is mounted or held, so a file system in use is never written.
  int handle = ::open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
  // A write-protected card still lists and reads; its writes then fail with the write-protection
  // message, as they would on a card opened for writing.
  if (handle < 0 && errno == EROFS) handle = ::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  if (handle < 0 && desktop) {
    int result = desktop->OpenAfter(path, errno, handle);
    if (result != OPEN_OK) return result;
  }
  if (handle < 0) {
    int error = errno;
    if (error == EACCES || error == EPERM) return OPEN_ACCESS_DENIED;
    if (error == EBUSY) LogMessage("drive %s is in use, skipped", path.c_str());
    return OPEN_NO_CARD;
  }
  if (!LockCard(handle)) {
    LogMessage("drive %s is in use by another program", path.c_str());
    ::close(handle);
    return OPEN_IN_USE;
  }
  std::uint64_t sectors = SizeOf(handle) / 512;
  if (sectors == 0) {
    // A reader without a card reports size 0.
    ::close(handle);
    return OPEN_NO_CARD;
  }
  device = std::make_unique<CLinuxBlockDevice>(handle, removable, sectors);
  return OPEN_OK;
}

CLinuxDriveAccess::CLinuxDriveAccess(std::string sysRoot, std::string deviceRoot, std::string rootDisk)
    : m_SysRoot(std::move(sysRoot)), m_DeviceRoot(std::move(deviceRoot)), m_RootDisk(std::move(rootDisk)) {
  if (m_RootDisk.empty()) m_RootDisk = FindRootDisk();
  m_Desktop = std::make_unique<CDesktopCards>();
}

CLinuxDriveAccess::~CLinuxDriveAccess() = default;

bool CLinuxDriveAccess::RetriesAfterDenial() const { return m_Desktop->ServiceSeen(); }

void CLinuxDriveAccess::UseTerminalAgent() {
  m_Desktop->SetBeforeAuthorization([] { StartTerminalAgent(); });
}

void CLinuxDriveAccess::SetImage(int drive, const std::string& path) { m_Images[drive] = path; }

std::string CLinuxDriveAccess::PathFor(int physicalDrive) const {
  if (physicalDrive < 1) return {};
  std::string image = ImageFor(physicalDrive);
  if (!image.empty() || m_ImagesOnly) return image;
  std::vector<std::string> drives = ListDrives();
  if (physicalDrive >= static_cast<int>(drives.size())) return {};
  return m_DeviceRoot + "/" + drives[static_cast<std::size_t>(physicalDrive)];
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a {}, b {};
  if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  if (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string CLinuxDriveAccess::ImageFor(int drive) const {
  auto found = m_Images.find(drive);
  if (found != m_Images.end()) return found->second;
  return ConfiguredCardImage(drive);
}

int CLinuxDriveAccess::OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) {
  device.reset();
  if (physicalDrive < 1) return OPEN_NO_CARD;  // the system disk
  std::string image = ImageFor(physicalDrive);
  auto isCardDisk = [this](const std::string& name) { return IsCardDisk(name); };
  if (m_ImagesOnly) {
    return image.empty() ? OPEN_NO_CARD : OpenCardImage(image, m_SysRoot, isCardDisk, device, m_Desktop.get());
  }
  std::vector<std::string> drives = ListDrives();
  std::string name = physicalDrive < static_cast<int>(drives.size()) ? drives[static_cast<std::size_t>(physicalDrive)] : "";
  // Asked once: on a desktop the answer may come from the disk service.
  bool removable = !name.empty() && IsRemovableDisk(name);
  // A real card in a reader of this number wins over an image entry for the same number.
  bool realCard = removable && HasMedium(m_SysRoot, name);
  if (!image.empty() && !realCard) return OpenCardImage(image, m_SysRoot, isCardDisk, device, m_Desktop.get());
  if (!removable) return OPEN_NO_CARD;
  return OpenCardDevice(m_DeviceRoot + "/" + name, true, device, m_Desktop.get());
}

std::vector<std::string> CLinuxDriveAccess::ListDrives() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(m_SysRoot) / "block", error)) {
    std::string name = entry.path().filename().string();
    if (!IsExcluded(name) && name != m_RootDisk) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), m_RootDisk);
  return names;
}

// What the desktop itself counts as removable, when its disk service runs; a system disk never is.
// Without the service, the kernel's flags decide.
bool CLinuxDriveAccess::IsRemovableDisk(const std::string& name) const {
  CDesktopCards::Verdict verdict = m_Desktop->Judge(m_DeviceRoot + "/" + name);
  if (verdict != CDesktopCards::Verdict::UNKNOWN) return verdict == CDesktopCards::Verdict::CARD;
  return ::IsRemovableDisk(m_SysRoot, name);
}

// The rule for a block device named as a card image: a disk the desktop shows as removable (a
// virtual disk too, when udev makes it a card reader), else a real removable disk; never the
// system's own disk.
bool CLinuxDriveAccess::IsCardDisk(const std::string& name) const {
  if (name == m_RootDisk) return false;
  CDesktopCards::Verdict verdict = m_Desktop->Judge(m_DeviceRoot + "/" + name);
  if (verdict != CDesktopCards::Verdict::UNKNOWN) return verdict == CDesktopCards::Verdict::CARD;
  return !IsExcluded(name) && ::IsRemovableDisk(m_SysRoot, name);
}

std::string CLinuxDriveAccess::FindRootDisk() const {
  struct stat status {};
  if (::stat("/", &status) != 0) return {};
  std::string number = std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
  std::error_code error;
  fs::path device = fs::canonical(fs::path(m_SysRoot) / "dev" / "block" / number, error);
  if (error) return {};
  return WholeDiskOf(device.string());
}

// The whole disk under a /sys device folder: the parent of a partition, the disk below an LVM or RAID
// volume, or the folder itself.
std::string CLinuxDriveAccess::WholeDiskOf(const std::string& devicePath) const {
  fs::path device(devicePath);
  for (int depth = 0; depth < 8; ++depth) {
    if (fs::exists(device / "partition")) device = device.parent_path();
    std::error_code error;
    fs::directory_iterator slaves(device / "slaves", error);
    if (error || slaves == fs::directory_iterator()) break;
    device = fs::canonical(slaves->path(), error);
    if (error) return {};
  }
  return device.filename().string();
}
