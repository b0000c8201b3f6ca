#include "platform/CLinuxDriveAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/CardFileGuard.h"
#include "platform/CardImage.h"
#include "platform/CardLock.h"
#include "platform/RemovableRule.h"
#include "platform/CDesktopCards.h"
#include "platform/CPolkitTextAgent.h"

namespace fs = std::filesystem;

namespace {
// Writes to a card go out in chunks of this size while the next chunk is being written; at most two
// chunks are unwritten at any time, so the progress follows the card and an Abort or a close waits
// for at most that much. Measured on a card writing at 20 MB/s: 2 MiB and 4 MiB keep it as busy as
// one sync at the end (total time 1.04 x the card's own), periodic fdatasync of 4 MiB a little less.
constexpr std::uint64_t WRITEBACK_CHUNK = 2u << 20;
// Consecutive small writes (clock records of 20480 bytes at 512 + k x 20480) are gathered into one
// request of this size: written one by one, each would first read the card's partly covered pages
// (43200 reads for a clock), and the card would get small requests.
constexpr std::size_t GATHER_BYTES = 1u << 20;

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
  CLinuxBlockDevice(int handle, bool removable, std::uint64_t sectors, COpenCards* cards)
      : m_Handle(handle), m_Removable(removable), m_Sectors(sectors) {
    // An image file that is open as a card must never be replaced by a file the program writes.
    struct stat status {};
    if (::fstat(m_Handle, &status) == 0 && S_ISREG(status.st_mode)) {
      m_Device = status.st_dev;
      m_Inode = status.st_ino;
      m_Cards = cards;
      if (m_Cards) m_Cards->Add(m_Device, m_Inode);
    }
    // A write-protected card, open for reading, refuses each write at once, as it should be told.
    m_ReadOnly = (::fcntl(m_Handle, F_GETFL) & O_ACCMODE) == O_RDONLY;
    m_Paced = S_ISBLK(status.st_mode) && !m_ReadOnly;
  }
  ~CLinuxBlockDevice() override {
    int error = 0;
    WriteGathered(error);
    if (m_Cards) m_Cards->Remove(m_Device, m_Inode);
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
    moved = 0;
    if (!WriteGathered(error)) return false;
    return Finish(::pread(m_Handle, buffer, size, static_cast<off_t>(m_Position)), moved, error);
  }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    moved = 0;
    error = 0;
    if (m_Paced && size < GATHER_BYTES) return Gather(buffer, size, moved, error);
    if (!WriteGathered(error)) return false;
    std::uint64_t at = m_Position;
    bool done = Finish(::pwrite(m_Handle, buffer, size, static_cast<off_t>(at)), moved, error);
    if (done && m_Paced && moved > 0) done = FollowCard(at, moved, error);
    return done;
  }
  bool Flush() override {
    int error = 0;
    bool gathered = WriteGathered(error);
    m_Pending = {};
    m_Started = {};
    // Nothing was written through a read-only descriptor; its writes failed on their own.
    bool synced = m_ReadOnly || ::fdatasync(m_Handle) == 0;
    m_FlushError = !gathered ? error : synced ? 0 : errno;
    return synced && gathered;
  }
  int FlushError() const override { return m_FlushError; }
  // Clean pages only: Flush has made every written page clean.
  bool DropCache() override {
    int error = 0;
    WriteGathered(error); return ::posix_fadvise(m_Handle, 0, 0, POSIX_FADV_DONTNEED) == 0; }

  std::uint64_t NextDataOffset(std::uint64_t offset) override {
    int error = 0;
    WriteGathered(error);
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
  struct Range {
    std::uint64_t start = 0, length = 0;
  };

  // Adds a write to the gathered request; the request goes to the device when it is full or the
  // next write does not follow it. A failure there is the failure of the write that sent it.
  bool Gather(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
    if (!m_Gathered.empty() && m_GatherStart + m_Gathered.size() != m_Position && !WriteGathered(error)) return false;
    if (m_Gathered.empty()) {
      m_Gathered.reserve(GATHER_BYTES);
      m_GatherStart = m_Position;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    m_Gathered.insert(m_Gathered.end(), bytes, bytes + size);
    m_Position += size;
    moved = size;
    return m_Gathered.size() < GATHER_BYTES || WriteGathered(error);
  }
  bool WriteGathered(int& error) {
    if (m_Gathered.empty()) return true;
    std::uint64_t at = m_GatherStart;
    std::size_t size = m_Gathered.size();
    ssize_t written = ::pwrite(m_Handle, m_Gathered.data(), size, static_cast<off_t>(at));
    m_Gathered.clear();
    if (written < 0 || static_cast<std::size_t>(written) != size) {
      error = written < 0 ? errno : EIO;
      return false;
    }
    return FollowCard(at, size, error);
  }

  // Starts the card's writeback of each full chunk and waits for the chunk before it, so the card
  // takes one chunk while the next is being written. A failure here is the write's failure (a card
  // pulled out shows first when its data is written back).
  bool FollowCard(std::uint64_t at, std::size_t size, int& error) {
    bool adjacent = m_Pending.length != 0 && m_Pending.start + m_Pending.length == at;
    if (m_Pending.length != 0 && !adjacent && !StartPending(error)) return false;
    if (m_Pending.length == 0) m_Pending.start = at;
    m_Pending.length += size;
    return m_Pending.length < WRITEBACK_CHUNK || StartPending(error);
  }
  bool StartPending(int& error) {
    Range pending = m_Pending;
    m_Pending = {};
    if (::sync_file_range(m_Handle, static_cast<off_t>(pending.start), static_cast<off_t>(pending.length),
                          SYNC_FILE_RANGE_WRITE) != 0) {
      error = errno;
      return false;
    }
    Range previous = m_Started;
    m_Started = pending;
    if (previous.length == 0) return true;
    if (::sync_file_range(m_Handle, static_cast<off_t>(previous.start), static_cast<off_t>(previous.length),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
      error = errno;
      return false;
    }
    return true;
  }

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
  COpenCards* m_Cards = nullptr;  // lists the image file while it is open
  bool m_ReadOnly = false;  // a write-protected card
  int m_FlushError = 0;
  bool m_Paced = false;  // a block device: its writes follow the card
  Range m_Pending;       // written, not yet sent to the card
  Range m_Started;       // sent to the card, not yet waited for
  std::vector<std::uint8_t> m_Gathered;  // consecutive small writes not yet given to the system
  std::uint64_t m_GatherStart = 0;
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

// Another program holds the card: its lock (this program's own kind) or, for a block device that
// refused O_EXCL while no file system of it is mounted, its exclusive open.
bool HeldByAnotherProgram(const std::string& path) {
  int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  bool locked = IsLockedElsewhere(handle);
  struct stat status {};
  bool mounted = ::fstat(handle, &status) == 0 && S_ISBLK(status.st_mode) && IsDiskMounted(status.st_rdev);
  ::close(handle);
  return locked || !mounted;
}
}  // namespace

bool IsDiskMounted(dev_t disk) {
  std::string wanted = WholeDiskName("/sys", disk);
  if (wanted.empty()) return false;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT ..."
    std::istringstream fields(line);
    std::string id, parent, number;
    fields >> id >> parent >> number;
    unsigned major = 0, minor = 0;
    if (std::sscanf(number.c_str(), "%u:%u", &major, &minor) != 2 || major == 0) continue;
    if (WholeDiskName("/sys", makedev(major, minor)) == wanted) return true;
  }
  return false;
}

DriveProbe ProbeCardDevice(const std::string& path, CDesktopCards* desktop) {
  DriveProbe probe;
  int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    int error = errno;
    if (error != EACCES && error != EPERM) return probe;
    std::uint64_t bytes = desktop ? desktop->ListedSize(path) : 0;
    probe.result = bytes != 0 ? OPEN_OK : OPEN_ACCESS_DENIED;
    probe.sectors = bytes / 512;
    return probe;
  }
  bool locked = IsLockedElsewhere(handle);
  probe.sectors = SizeOf(handle) / 512;
  ::close(handle);
  if (locked) {
    probe.result = OPEN_IN_USE;
  } else if (probe.sectors != 0) {
    probe.result = OPEN_OK;
  }
  return probe;
}

int OpenCardDevice(const std::string& path, bool removable, std::unique_ptr<IBlockDevice>& device,
                   const CardOpening& opening) {
  CLog silent;
  CLog& log = opening.log ? *opening.log : silent;
  // O_EXCL on a block device fails while it is mounted or held, so a file system in use is never written.
  int handle = ::open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
  // Kept at once: the checks below run system calls of their own that change errno.
  int error = handle < 0 ? errno : 0;
  if (error == EBUSY && HeldByAnotherProgram(path)) {
    log.LogMessage("drive %s is in use by another program", path.c_str());
    return OPEN_IN_USE;
  }
  // A write-protected card still lists and reads; its writes then fail with the write-protection
  // message, as they would on a card opened for writing.
  if (error == EROFS) {
    handle = ::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    error = handle < 0 ? errno : 0;
  }
  if (handle < 0 && opening.desktop) {
    int result = opening.desktop->OpenAfter(path, error, handle, opening.cardName);
    if (result != OPEN_OK) return result;
  }
  if (handle < 0) {
    if (error == EACCES || error == EPERM) return OPEN_ACCESS_DENIED;
    if (error == EBUSY) log.LogMessage("drive %s is in use, skipped", path.c_str());
    return OPEN_NO_CARD;
  }
  if (!LockCard(handle)) {
    log.LogMessage("drive %s is in use by another program", path.c_str());
    ::close(handle);
    return OPEN_IN_USE;
  }
  std::uint64_t sectors = SizeOf(handle) / 512;
  if (sectors == 0) {
    // A reader without a card reports size 0.
    ::close(handle);
    return OPEN_NO_CARD;
  }
  device = std::make_unique<CLinuxBlockDevice>(handle, removable, sectors, opening.cards);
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
  m_Desktop->SetBeforeAuthorization([this] {
    if (!m_AgentStarted) m_AgentStarted = StartTerminalAgent(*m_Log);
  });
}

void CLinuxDriveAccess::SetLog(CLog& log) {
  m_Log = &log;
  m_Desktop->SetLog(&log);
}

void CLinuxDriveAccess::SetMessages(const CMessages& messages) { m_Desktop->SetMessages(messages); }

CardOpening CLinuxDriveAccess::Opening(const std::string& cardName) const {
  return {m_Desktop.get(), m_Log, cardName, m_Cards};
}

void CLinuxDriveAccess::SetImage(int drive, const std::string& path) { m_Images[drive] = path; }

std::string CLinuxDriveAccess::PathFor(int physicalDrive) const {
  bool image = false;
  return ChoosePath(physicalDrive, image);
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
  return ConfiguredCardImage(*m_Settings, drive);
}

std::string CLinuxDriveAccess::ChoosePath(int physicalDrive, bool& image) const {
  image = false;
  if (physicalDrive < 1) return {};  // the system disk
  std::string imagePath = ImageFor(physicalDrive);
  image = !imagePath.empty();
  if (m_ImagesOnly) return imagePath;
  std::vector<std::string> drives = ListDrives();
  std::string name = physicalDrive < static_cast<int>(drives.size()) ? drives[static_cast<std::size_t>(physicalDrive)] : "";
  // Asked once: on a desktop the answer may come from the disk service.
  bool removable = !name.empty() && IsRemovableDisk(name);
  // A real card in a reader of this number wins over an image entry for the same number.
  bool realCard = removable && HasMedium(m_SysRoot, name);
  if (image && !realCard) return imagePath;
  image = false;
  return removable ? m_DeviceRoot + "/" + name : std::string();
}

int CLinuxDriveAccess::OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) {
  device.reset();
  bool image = false;
  std::string path = ChoosePath(physicalDrive, image);
  if (path.empty()) return OPEN_NO_CARD;
  std::string cardName = "CARD" + std::to_string(physicalDrive);
  if (image) {
    auto isCardDisk = [this](const std::string& name) { return IsCardDisk(name); };
    return OpenCardImage(path, m_SysRoot, isCardDisk, device, Opening(cardName));
  }
  return OpenCardDevice(path, true, device, Opening(cardName));
}

DriveProbe CLinuxDriveAccess::ProbeDrive(int physicalDrive) {
  bool image = false;
  std::string path = ChoosePath(physicalDrive, image);
  if (path.empty()) return {};
  if (image && !IsAcceptedImage(path, m_SysRoot, [this](const std::string& name) { return IsCardDisk(name); })) return {};
  return ProbeCardDevice(path, m_Desktop.get());
}

bool CLinuxDriveAccess::IsCardCandidate(const std::string& name) const {
  if (name.empty()) return false;
  std::vector<std::string> drives = ListDrives();
  if (std::find(drives.begin() + 1, drives.end(), name) != drives.end()) return true;
  for (int drive = 1; drive <= MAX_IMAGE_DRIVE; ++drive) {
    struct stat status {};
    std::string image = ImageFor(drive);
    if (!image.empty() && ::stat(image.c_str(), &status) == 0 && S_ISBLK(status.st_mode) &&
        WholeDiskName(m_SysRoot, status.st_rdev) == name) {
      return true;
    }
  }
  return false;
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
