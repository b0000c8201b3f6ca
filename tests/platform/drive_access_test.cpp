// Drive numbering and opening on a fake /sys tree whose device nodes are image files; the instance
// lock; the device-change codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/CMemoryProfile.h"
#include "platform/CardImage.h"
#include "platform/CInstanceLock.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CDiskEventFilter.h"
#include "platform/CUdevMonitor.h"
#include "support/CMemoryDevice.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
struct FakeDisk {
  const char* name;
  const char* removable;     // content of removable, nullptr for no file
  const char* type;          // content of device/type, nullptr for none
  std::uint64_t bytes;       // size of the device node; 0 makes an empty node
};

class DriveAccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    const FakeDisk disks[] = {
        {"nvme0n1", "1", nullptr, ONE_GIB},  // the system disk, even if it claims to be removable
        {"sdb", "0", nullptr, ONE_GIB},      // fixed
        {"sda", "1", nullptr, ONE_GIB},      // a USB card reader with a card
        {"mmcblk0", "0", "SD", 2 * ONE_GIB}, // built-in SD reader: removable is always 0
        {"mmcblk1", "0", "MMC", ONE_GIB},    // eMMC soldered on the board
        {"sdc", "1", nullptr, 0},            // a reader without a card
        {"loop0", "1", nullptr, ONE_GIB},   {"zram0", "1", nullptr, ONE_GIB}, {"dm-0", "1", nullptr, ONE_GIB},
        {"md0", "1", nullptr, ONE_GIB},     {"sr0", "1", nullptr, ONE_GIB},   {"nbd0", "1", nullptr, ONE_GIB},
        {"ram0", "1", nullptr, ONE_GIB},
    };
    fs::create_directories(Sys() / "block");
    fs::create_directories(Dev());
    for (const FakeDisk& disk : disks) AddDisk(disk);
  }

  void AddDisk(const FakeDisk& disk) {
    fs::path folder = Sys() / "block" / disk.name;
    fs::create_directories(folder / "device");
    if (disk.removable) WriteWholeFile((folder / "removable").string(), std::string(disk.removable) + "\n");
    if (disk.type) WriteWholeFile((folder / "device" / "type").string(), std::string(disk.type) + "\n");
    ASSERT_TRUE(CreateSparseImage((Dev() / disk.name).string(), disk.bytes));
  }

  fs::path Sys() const { return m_Dir.Path() / "sys"; }
  fs::path Dev() const { return m_Dir.Path() / "dev"; }

  CTempDir m_Dir;
  CMemoryProfile m_Profile;  // no images unless a test names one
};
}  // namespace

TEST_F(DriveAccessTest, RootDiskIsDriveZeroAndTheOtherWholeDisksFollowInNameOrder) {
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  EXPECT_EQ(drives.ListDrives(), (std::vector<std::string>{"nvme0n1", "mmcblk0", "mmcblk1", "sda", "sdb", "sdc"}));
}

TEST_F(DriveAccessTest, OnlyRemovableMediaWithASizeOpens) {
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  struct Case {
    int drive;
    int result;
    std::uint64_t sectors;
    const char* reason;
  };
  const Case cases[] = {
      {0, OPEN_NO_CARD, 0, "the system disk is never opened"},
      {1, OPEN_OK, 2 * ONE_GIB / 512, "SD card in a built-in reader"},
      {2, OPEN_NO_CARD, 0, "eMMC is not an SD card"},
      {3, OPEN_OK, ONE_GIB / 512, "removable disk"},
      {4, OPEN_NO_CARD, 0, "fixed disk"},
      {5, OPEN_NO_CARD, 0, "reader without a card (size 0)"},
      {6, OPEN_NO_CARD, 0, "no such drive"},
      {16, OPEN_NO_CARD, 0, "far beyond the disks"},
  };
  for (const Case& test : cases) {
    std::unique_ptr<IBlockDevice> device;
    EXPECT_EQ(drives.OpenDrive(test.drive, device), test.result) << test.reason;
    EXPECT_EQ(device != nullptr, test.result == OPEN_OK) << test.reason;
    if (device) {
      EXPECT_TRUE(device->IsRemovable()) << test.reason;
      EXPECT_EQ(device->GetSectorCount(), test.sectors) << test.reason;
    }
  }
}

TEST_F(DriveAccessTest, OpenedDeviceMovesWholeUnitsAtAbsoluteOffsets) {
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  std::unique_ptr<IBlockDevice> device;
  ASSERT_EQ(drives.OpenDrive(3, device), OPEN_OK);
  const std::string unit = "card bytes";
  std::size_t moved = 0;
  int error = -1;
  ASSERT_TRUE(device->Seek(884880896));
  ASSERT_TRUE(device->Write(unit.data(), unit.size(), moved, error));
  EXPECT_EQ(moved, unit.size());
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(device->Flush());
  std::string back(unit.size(), '\0');
  ASSERT_TRUE(device->Seek(884880896));
  ASSERT_TRUE(device->Read(back.data(), back.size(), moved, error));
  EXPECT_EQ(back, unit);
  // Past the end a read moves nothing: a short transfer for the card layer.
  ASSERT_TRUE(device->Seek(ONE_GIB));
  ASSERT_TRUE(device->Read(back.data(), back.size(), moved, error));
  EXPECT_EQ(moved, 0u);
}

TEST_F(DriveAccessTest, ImageFilesStandForTheirDrives) {
  std::string image = m_Dir.File("card.img");
  ASSERT_TRUE(CreateSparseImage(image, ONE_GIB + 1000));  // a partial last sector is not counted
  m_Profile.WriteString("Cards", "Image2", image);                 // over the eMMC
  m_Profile.WriteString("Cards", "Image7", m_Dir.File("gone.img"));  // names a missing file
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  std::unique_ptr<IBlockDevice> device;
  ASSERT_EQ(drives.OpenDrive(2, device), OPEN_OK);
  EXPECT_TRUE(device->IsRemovable());
  EXPECT_EQ(device->GetSectorCount(), ONE_GIB / 512 + 1);
  EXPECT_EQ(drives.OpenDrive(7, device), OPEN_NO_CARD);

  drives.SetImage(4, image);  // vintrel-cli --image, over the fixed disk
  EXPECT_EQ(drives.OpenDrive(4, device), OPEN_OK);
  EXPECT_EQ(drives.OpenDrive(3, device), OPEN_OK);
  drives.SetImagesOnly(true);  // and then no real disk is reached
  EXPECT_EQ(drives.OpenDrive(3, device), OPEN_NO_CARD);
  EXPECT_EQ(drives.OpenDrive(4, device), OPEN_OK);
}

TEST_F(DriveAccessTest, RefusedOpenIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
  fs::permissions(Dev() / "sda", fs::perms::owner_read);
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  std::unique_ptr<IBlockDevice> device;
  EXPECT_EQ(drives.OpenDrive(3, device), OPEN_ACCESS_DENIED);
}

TEST_F(DriveAccessTest, WriteProtectedCardOpensForReadingAndRefusesWrites) {
  // A read-only file system stands for the card's write-protection switch.
  fs::path folder = m_Dir.Path() / "locked";
  fs::create_directories(folder);
  if (std::system(("mount -t tmpfs -o size=4m tmpfs '" + folder.string() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no permission to mount a read-only file system here";
  }
  std::string image = (folder / "card.img").string();
  bool made = CreateSparseImage(image, 2 * 1024 * 1024);
  bool locked = std::system(("mount -o remount,ro '" + folder.string() + "'").c_str()) == 0;
  std::unique_ptr<IBlockDevice> device;
  int result = made && locked ? OpenCardDevice(image, true, device) : -1;
  std::string bytes(512, 'x');
  std::size_t moved = 0;
  int error = 0;
  bool wrote = device && device->Seek(0) && device->Write(bytes.data(), bytes.size(), moved, error) && moved == 512;
  bool read = device && device->Seek(0) && device->Read(bytes.data(), bytes.size(), moved, error) && moved == 512;
  device.reset();
  EXPECT_EQ(std::system(("umount '" + folder.string() + "'").c_str()), 0);
  ASSERT_TRUE(made && locked);
  EXPECT_EQ(result, OPEN_OK);
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(read);
}

TEST_F(DriveAccessTest, RootDiskIsFoundThroughItsPartition) {
  // The root file system's device number leads to a partition of sdb.
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  fs::path partition = Sys() / "block" / "sdb" / "sdb2";
  fs::create_directories(partition);
  WriteWholeFile((partition / "partition").string(), "2\n");
  fs::create_directories(Sys() / "dev" / "block");
  std::string number = std::to_string(major(root.st_dev)) + ":" + std::to_string(minor(root.st_dev));
  fs::create_symlink(partition, Sys() / "dev" / "block" / number);
  CLinuxDriveAccess drives(Sys().string(), Dev().string());
  drives.SetSettings(m_Profile);
  std::vector<std::string> names = drives.ListDrives();
  EXPECT_EQ(names.front(), "sdb");
  EXPECT_EQ(names, (std::vector<std::string>{"sdb", "mmcblk0", "mmcblk1", "nvme0n1", "sda", "sdc"}));
}

TEST(InstanceLockTest, SecondCopyIsRefusedUntilTheFirstEnds) {
  CTempDir folder;
  CInstanceLock first("Qiv_Vintrel", folder.Path().string());
  ASSERT_EQ(first.Acquire(), InstanceLockResult::ACQUIRED);
  EXPECT_EQ(first.GetPath(), folder.File("Qiv_Vintrel"));
  {
    CInstanceLock second("Qiv_Vintrel", folder.Path().string());
    EXPECT_EQ(second.Acquire(), InstanceLockResult::RUNNING);
  }
  first.Release();
  CInstanceLock third("Qiv_Vintrel", folder.Path().string());
  EXPECT_EQ(third.Acquire(), InstanceLockResult::ACQUIRED);
}

// One sequence of events through the filter: the card sdb is there from the start, sda is the system
// disk, loop0 is no card. Each row says why it counts or not.
TEST(DeviceChangeTest, OnlyEventsThatChangeACardCount) {
  CDiskEventFilter filter([](const std::string& name, std::uint64_t) { return name == "sdb" || name == "sdc"; });
  filter.Seed({"", "sdb", 16, false, 2048, "Reader_1"});
  filter.Seed({"", "sda", 0, false, 99999, "Disk"});
  struct Row {
    DiskEvent event;
    int code;
    const char* why;
  };
  const Row rows[] = {
      {{"change", "sdb", 16, false, 2048, "Reader_1"}, 0, "a close after writing (the program's own, or another's)"},
      {{"change", "loop0", 7, true, 0, ""}, 0, "a disk that is no card, even when its medium changes"},
      {{"change", "sda", 0, false, 1, "Disk"}, 0, "the system disk is no card"},
      {{"change", "sdb", 16, false, 0, "Reader_1"}, 0x8000, "the card was taken out of the reader (size 0)"},
      {{"change", "sdb", 16, false, 0, "Reader_1"}, 0, "nothing new"},
      {{"change", "sdb", 16, true, 0, "Reader_1"}, 0x8000, "the disk says its medium changed"},
      {{"change", "sdb", 16, false, 0, "Reader_2"}, 0x8000, "another identity"},
      {{"add", "sdc", 32, false, 4096, ""}, 0x8000, "a reader was plugged in"},
      {{"add", "loop1", 8, false, 4096, ""}, 0, "a disk that is no card appeared"},
      {{"remove", "loop1", 8, false, 0, ""}, 0, "and went away"},
      {{"remove", "sdc", 32, false, 0, ""}, 0x8004, "a card reader went away"},
      {{"bind", "sdb", 16, false, 0, ""}, 0, "an action that means nothing here"},
  };
  for (const Row& row : rows) EXPECT_EQ(filter.Classify(row.event), row.code) << row.why;
}

namespace {
// A real card in the reader of a drive number wins over the image entry for that number; a reader
// without a card, a fixed disk or no disk at all leaves the number to the image. The path told for
// the number (vintrel-cli's check that a copy target is not the source) is the one opened.
TEST_F(DriveAccessTest, ARealCardWinsOverAnImageEntry) {
  WriteWholeFile((Sys() / "block" / "sdc" / "size").string(), "0\n");
  std::string image = m_Dir.File("image.img");
  ASSERT_TRUE(CreateSparseImage(image, 3 * ONE_GIB));
  struct Case {
    int drive;
    std::uint64_t sectors;
    const char* disk;  // the node opened; nullptr: the image
    const char* why;
  };
  const Case cases[] = {
      {3, ONE_GIB / 512, "sda", "sda holds a card"},
      {1, 2 * ONE_GIB / 512, "mmcblk0", "mmcblk0 holds an SD card"},
      {5, 3 * ONE_GIB / 512, nullptr, "sdc is a reader without a card"},
      {4, 3 * ONE_GIB / 512, nullptr, "sdb is fixed"},
      {9, 3 * ONE_GIB / 512, nullptr, "no such disk"},
  };
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    m_Profile.WriteString("Cards", "Image" + std::to_string(c.drive), image);
    std::unique_ptr<IBlockDevice> device;
    ASSERT_EQ(drives.OpenDrive(c.drive, device), OPEN_OK);
    EXPECT_EQ(device->GetSectorCount(), c.sectors);
    EXPECT_EQ(drives.PathFor(c.drive), c.disk ? (Dev() / c.disk).string() : image);
  }
}

// Image entries and --image accept regular files, and block devices only when their whole disk passes
// the removable rule. Device nodes made here carry numbers that the fake tree maps to its disks;
// none of them is opened.
TEST_F(DriveAccessTest, ImagesAreFilesOrRemovableBlockDevicesOnly) {
  fs::create_directories(Sys() / "dev" / "block");
  fs::create_directories(Sys() / "block" / "sda" / "sda1");
  WriteWholeFile((Sys() / "block" / "sda" / "sda1" / "partition").string(), "1\n");
  const std::pair<const char*, fs::path> numbers[] = {
      {"250:0", Sys() / "block" / "sda"}, {"250:1", Sys() / "block" / "sda" / "sda1"},
      {"250:2", Sys() / "block" / "sdb"}, {"250:3", Sys() / "block" / "loop0"},
      {"250:4", Sys() / "block" / "nvme0n1"}};
  for (const auto& [number, folder] : numbers) fs::create_symlink(folder, Sys() / "dev" / "block" / number);
  std::string fifo = m_Dir.File("pipe.img");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string file = m_Dir.File("card.img");
  ASSERT_TRUE(CreateSparseImage(file, ONE_GIB));
  auto node = [&](int minorNumber) {
    std::string path = m_Dir.File("node" + std::to_string(minorNumber));
    return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(250, minorNumber)) == 0 ? path : std::string();
  };
  std::string card = node(0);
  if (card.empty()) GTEST_SKIP() << "no permission to make device nodes here";
  CLinuxDriveAccess drives(Sys().string(), Dev().string(), "nvme0n1");
  drives.SetSettings(m_Profile);
  auto isCardDisk = [](const std::string& name) { return name == "sda"; };  // as the drive access decides it
  struct Case {
    std::string path;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {file, true, "a regular file"},
      {card, true, "a removable disk"},
      {node(1), true, "a partition of a removable disk"},
      {node(2), false, "a fixed disk"},
      {node(3), false, "a loop device"},
      {node(4), false, "the system disk"},
      {node(5), false, "a device the system does not know"},
      {fifo, false, "a named pipe"},
      {"/dev/null", false, "a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsAcceptedImage(c.path, Sys().string(), isCardDisk), c.accepted);
    if (c.accepted) continue;
    // Refused by the drive access as well, before anything is opened.
    drives.SetImage(2, c.path);
    std::unique_ptr<IBlockDevice> device;
    EXPECT_EQ(drives.OpenDrive(2, device), OPEN_NO_CARD);
  }
}
}  // namespace
