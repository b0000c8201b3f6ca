// The card object on sparse image files: sizes, positions, the directory on the medium, and how
// failed transfers are reported.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "app/ByteOrder.h"
#include "app/CMemoryProfile.h"
#include "app/Log.h"
#include "card/CBlockDeviceFilter.h"
#include "card/CDisk.h"
#include "support/CMemoryDevice.h"
#include "support/TempDir.h"

namespace {

// Moves only half of every write, as a device that gives up part way does, with the error given.
class CShortWriteDevice : public CBlockDeviceFilter {
public:
  explicit CShortWriteDevice(std::unique_ptr<IBlockDevice> inner, int error = ENOSPC)
      : CBlockDeviceFilter(std::move(inner)), m_Error(error) {}
  // OpenDevice refuses a device that is not removable, so this answers true whatever the inner
  // device is.
  bool IsRemovable() const override { return true; }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    // The inner write of half the bytes can succeed, and then this returns true with moved at half
    // of size. A caller that looks only at the result would miss the failure; it has to compare
    // moved with size.
    bool done = m_Inner->Write(buffer, size / 2, moved, error);
    error = m_Error;
    return done;
  }
  bool Flush() override { return true; }

private:
  int m_Error;
};

class DiskTest : public ::testing::Test {
protected:
  std::string MakeImage(std::uint64_t bytes) {
    // The counter gives each image its own name, so a test can make several cards in one folder.
    std::string path = m_Folder.File("card" + std::to_string(m_Images++) + ".img");
    EXPECT_TRUE(CreateSparseImage(path, bytes));
    return path;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void OpenImage(const std::string& path) { ASSERT_EQ(m_Disk.OpenDevice(OpenImageDevice(path), 0), OPEN_OK); }

  // Declared before m_Disk and so destroyed after it: the disk lets go of its image before the
  // folder object goes.
  CTempDir m_Folder;
  CDisk m_Disk;
  int m_Images = 0;
};
}  // namespace

// A device of any reported size, for sizes no image file here can have.
class CSizedDevice : public IBlockDevice {
public:
  explicit CSizedDevice(std::uint64_t sectors) : m_Sectors(sectors) {}
  bool IsRemovable() const override { return true; }
  std::uint64_t GetSectorCount() const override { return m_Sectors; }
  bool Seek(std::uint64_t) override { return true; }
  bool Read(void*, std::size_t, std::size_t& moved, int& error) override { return Fail(moved, error); }
  bool Write(const void*, std::size_t, std::size_t& moved, int& error) override { return Fail(moved, error); }
  bool Flush() override { return true; }

private:
  // Reports no bytes moved and EIO, so tests on this device can rely on nothing but its size.
  static bool Fail(std::size_t& moved, int& error) {
    moved = 0;
    error = EIO;
    return false;
  }
  std::uint64_t m_Sectors;
};

// The directory's 32-bit start sectors reach cluster 15224251 at most (sector 4294967065): a larger
// card counts that many clusters, and its capacity ends with the last of them (2 TiB).
TEST_F(DiskTest, ClustersStopWhereTheDirectoryCanAddressThem) {
  // Cluster 0 starts at sector 1728283 and each cluster takes 282 sectors. The next start after
  // this one would be 4294967347, which is above the 32-bit maximum of 4294967295.
  constexpr std::uint64_t LAST_START = 1728283ull + 282ull * 15224251;
  ASSERT_EQ(LAST_START, 4294967065ull);
  struct Case {
    std::uint64_t sectors;
    std::int32_t clusters;
    std::uint32_t capacity;
    bool sparseImage;  // else a device that only reports its size
  };
  // In the first row the card ends one sector before cluster 15224251 is complete, so only
  // clusters 0 to 15224250 count. One more sector completes it and gives 15224252 clusters; from
  // there on, larger cards change neither figure.
  const Case cases[] = {
      {LAST_START + 281, 15224251, static_cast<std::uint32_t>(((LAST_START + 281) * 512) >> 20), true},
      {LAST_START + 282, 15224252, 2097152, true},
      {LAST_START + 282 * 2 + 7, 15224252, 2097152, true},
      {4 * LAST_START, 15224252, 2097152, true},                        // 8 TiB
      {400ull * 1000 * 1000 * 1000 * 1000 / 512, 15224252, 2097152, false},  // 400 TB
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.sectors);
    if (test.sparseImage) {
      OpenImage(MakeImage(test.sectors * 512));
    } else {
      ASSERT_EQ(m_Disk.OpenDevice(std::make_unique<CSizedDevice>(test.sectors), 0), OPEN_OK);
    }
    EXPECT_EQ(m_Disk.m_TotalClusters, test.clusters);
    EXPECT_EQ(m_Disk.m_Capacity, test.capacity);
    m_Disk.Format();
    // The free count is right even on the device whose transfers all fail, so it does not depend
    // on anything being written.
    EXPECT_EQ(m_Disk.m_FreeClusters, test.clusters);
  }
}

TEST_F(DiskTest, SizeFiguresAtTheEdgeOfTheDataArea) {
  struct Case {
    std::uint64_t sectors;
    std::int32_t clusters;
  };
  // A cluster counts only when all of its 282 sectors fit: 281 sectors past the start give none,
  // and 3 * 282 + 5 give three with five sectors left over. The capacity still counts every
  // sector, in MiB rounded down.
  const Case cases[] = {{1728283, 0}, {1728283 + 281, 0}, {1728283 + 282, 1}, {1728283 + 3 * 282 + 5, 3}};
  for (const Case& test : cases) {
    OpenImage(MakeImage(test.sectors * 512));
    // A card with no room for a single cluster still opens; callers have to look at
    // m_TotalClusters before they use it.
    EXPECT_TRUE(m_Disk.m_Open);
    EXPECT_EQ(m_Disk.m_TotalClusters, test.clusters) << test.sectors;
    EXPECT_EQ(m_Disk.m_Capacity, static_cast<std::uint32_t>((test.sectors * 512) >> 20)) << test.sectors;
  }
}

TEST_F(DiskTest, OpenRefusesFixedAndEmptyMedia) {
  std::string path = MakeImage(ONE_GIB);
  // The false makes the image a fixed device. It gets the same answer as a card of size zero, so
  // callers cannot tell the two apart by the result.
  EXPECT_EQ(m_Disk.OpenDevice(OpenImageDevice(path, false), 0), OPEN_NO_CARD);
  EXPECT_FALSE(m_Disk.m_Open);
  EXPECT_EQ(m_Disk.OpenDevice(OpenImageDevice(MakeImage(0)), 0), OPEN_NO_CARD);
  EXPECT_FALSE(m_Disk.m_Open);
}

TEST_F(DiskTest, OpenNumbersDrivesFromOneAndLogsThem) {
  CMemoryProfile profile;
  profile.WriteInt("Debug", "Log", 1);
  std::string log = m_Folder.File("vintrel.log");
  CLog logFile(log, profile);
  std::string path = MakeImage(ONE_GIB);
  CImageDrives drives;
  int asked = -1;
  // Records the number that CDisk asks for: Open counts from 0, while the drives and the log line
  // count from 1.
  drives.m_Open = [&](int drive) {
    asked = drive;
    return OpenImageDevice(path);
  };
  CDisk disk(&drives, &logFile);
  EXPECT_EQ(disk.Open(0), OPEN_OK);
  EXPECT_EQ(asked, 1);
  // Drive 3 here is the one that Open(2) asks for.
  drives.m_DeniedDrive = 3;
  EXPECT_EQ(disk.Open(2), OPEN_ACCESS_DENIED);
  // The card opened by Open(0) is not kept when a later Open fails.
  EXPECT_FALSE(disk.m_Open);
  EXPECT_NE(ReadWholeFile(log).find("open disk: 1, total clusters: 1308"), std::string::npos);
}

TEST_F(DiskTest, FormattedCardReadsBackAsNineEmptySlots) {
  std::string path = MakeImage(ONE_GIB);
  OpenImage(path);
  EXPECT_FALSE(m_Disk.ReadFAT());  // all zero: slot 0 with a one-cluster run at sector 0
  EXPECT_EQ(m_Disk.GetFailure(), CardFailure::NONE) << "a directory that does not decode is no card failure";
  EXPECT_FALSE(m_Disk.m_DirectoryUnreadable) << "read, and not a directory";
  m_Disk.Format();
  // 1 GiB is 2097152 sectors. Less the 1728283 before cluster 0 that leaves 368869, which is 1308
  // clusters of 282 sectors and 13 sectors over.
  EXPECT_EQ(m_Disk.m_FreeClusters, 1308);
  ASSERT_TRUE(m_Disk.WriteFAT());
  std::string sector = ReadFileRange(path, 0, 16);
  // The start sector is stored high byte first: 00 1A 5E 01 is 1728001, which is 282 sectors
  // before cluster 0 and so the start of cluster -1. The explicit length is needed because the
  // text holds zero bytes.
  EXPECT_EQ(sector, std::string("\x00\x00\x00\x00\x00\x1A\x5E\x01\x01\x00\x00\x00\x00\x1A\x5E\x01", 16));
  m_Disk.m_Slots[2].length = 5;  // dropped by the reread
  ASSERT_TRUE(m_Disk.ReadFAT());
  EXPECT_TRUE(m_Disk.m_DirectoryValid);
  for (const SlotInfo& slot : m_Disk.m_Slots) EXPECT_EQ(slot.length, 0);
  EXPECT_EQ(m_Disk.m_FreeClusters, 1308);
}

TEST_F(DiskTest, TooSmallCardNeverHasAValidDirectory) {
  // This card ends exactly where cluster 0 would begin.
  std::string path = MakeImage(1728283ull * 512);
  OpenImage(path);
  m_Disk.Format();
  ASSERT_TRUE(m_Disk.WriteFAT());  // a valid empty directory is on the card...
  EXPECT_FALSE(m_Disk.ReadFAT());  // ...but without clusters it is never read
  EXPECT_FALSE(m_Disk.m_DirectoryValid);
  EXPECT_EQ(m_Disk.GetFailure(), CardFailure::NONE);
}

TEST_F(DiskTest, UnitsLandAtTheirByteOffsets) {
  std::string path = MakeImage(ONE_GIB);
  OpenImage(path);
  // Clusters and records get different fill bytes, so each two-byte read below shows which unit
  // lies on either side of a boundary. The writes are out of position order on purpose of the
  // check: a unit that ran over its end would spoil a neighbour.
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0xC1);
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, 0xA5);
  ASSERT_TRUE(m_Disk.WriteCluster(-1, cluster.data()));
  ASSERT_TRUE(m_Disk.WriteClockRecord(11, 59, 59, record.data()));
  ASSERT_TRUE(m_Disk.WriteClockRecord(0, 0, 0, record.data()));
  cluster.assign(CLUSTER_SIZE, 0xC2);
  ASSERT_TRUE(m_Disk.WriteCluster(0, cluster.data()));
  // Each unit begins exactly where the one before it ends.
  EXPECT_EQ(ReadFileRange(path, 884736511, 2), std::string("\xA5\xC1"));  // clock area end, cluster -1 start
  // The zero belongs to record 11:59:58, which was not written. Twelve hours make 43200 records of
  // 20480 bytes, and the last of them starts at 512 + 43199 * 20480 = 884716032.
  EXPECT_EQ(ReadFileRange(path, 884716031, 2), std::string("\x00\xA5", 2));  // record 11:59:59 at 884716032
  // Byte 511 is the last one of the directory sector, which the clock records must leave alone.
  EXPECT_EQ(ReadFileRange(path, 511, 2), std::string("\x00\xA5", 2));        // record 0:00:00 at 512
  EXPECT_EQ(ReadFileRange(path, 884880895, 2), std::string("\xC1\xC2"));     // cluster 0 at 884880896
}

TEST_F(DiskTest, ShortWriteFailsAsAWriteError) {
  std::string path = MakeImage(ONE_GIB);
  CMemoryProfile profile;
  profile.WriteInt("Debug", "Log", 1);
  std::string log = m_Folder.File("vintrel.log");
  CLog logFile(log, profile);
  CDisk disk(nullptr, &logFile);
  ASSERT_EQ(disk.OpenDevice(std::make_unique<CShortWriteDevice>(OpenImageDevice(path)), 0), OPEN_OK);
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  EXPECT_FALSE(disk.WriteCluster(4, cluster.data()));
  EXPECT_EQ(disk.GetFailure(), CardFailure::WRITE);
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
  // The device cuts only writes, so this read goes through and can show the failure being cleared.
  EXPECT_TRUE(disk.ReadClockRecord(1, 2, 3, record.data()));
  EXPECT_EQ(disk.GetFailure(), CardFailure::NONE) << "a success clears the failure";
  EXPECT_FALSE(disk.WriteClockRecord(1, 2, 3, record.data()));
  EXPECT_EQ(disk.GetFailure(), CardFailure::WRITE);
  disk.Format();
  EXPECT_FALSE(disk.WriteFAT());
  EXPECT_EQ(disk.GetFailure(), CardFailure::WRITE);
  std::string lines = ReadWholeFile(log);
  // The 28 is ENOSPC on Linux, the device's default error; the 0 before it is the failed result.
  EXPECT_NE(lines.find("write cluster # 4: 0, error: 28"), std::string::npos);
  EXPECT_NE(lines.find("write clock file: 0, error: 28"), std::string::npos);
  EXPECT_NE(lines.find("write FAT: 0, error: 28"), std::string::npos);
}

// A card taken out refuses every write with ENOMEDIUM: each write path tells it as gone, once.
TEST_F(DiskTest, AWriteToACardTakenOutIsToldAsGoneOnce) {
  struct Case {
    const char* write;
    std::function<bool(CDisk&)> run;
  };
  std::vector<std::uint8_t> bytes(CLUSTER_SIZE);
  const Case cases[] = {
      {"cluster", [&](CDisk& disk) { return disk.WriteCluster(4, bytes.data()); }},
      {"clock record", [&](CDisk& disk) { return disk.WriteClockRecord(1, 2, 3, bytes.data()); }},
      {"sector", [&](CDisk& disk) { return disk.WriteSectorAt(SECTOR_SIZE, bytes.data()); }},
      {"card record", [&](CDisk& disk) { return disk.WriteCardRecord(bytes.data()); }},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.write);
    // Each case needs its own card and disk: a disk tells that its card is gone only once, so with
    // a shared one the second case would already see NONE.
    auto card = std::make_unique<CShortWriteDevice>(std::make_unique<CMemoryDevice>(ONE_GIB), ENOMEDIUM);
    CDisk disk;
    ASSERT_EQ(disk.OpenDevice(std::move(card), 0), OPEN_OK);
    EXPECT_FALSE(item.run(disk));
    EXPECT_EQ(disk.GetFailure(), CardFailure::GONE);
    // The repeated write still returns false although GetFailure then says NONE. The return value
    // tells whether a write worked; GetFailure only tells what there is to report.
    EXPECT_FALSE(item.run(disk));
    EXPECT_EQ(disk.GetFailure(), CardFailure::NONE) << "told once already";
  }
}

TEST_F(DiskTest, FailedReadsAreReadErrors) {
  std::string path = MakeImage(ONE_GIB);
  auto faulty = std::make_unique<CFaultyDevice>(OpenImageDevice(path));
  // The predicate ignores its argument, so every read fails, beginning with the directory.
  faulty->m_FailRead = [](std::uint64_t) { return true; };
  ASSERT_EQ(m_Disk.OpenDevice(std::move(faulty), 0), OPEN_OK);
  EXPECT_FALSE(m_Disk.ReadFAT());
  EXPECT_EQ(m_Disk.GetFailure(), CardFailure::READ);
  EXPECT_TRUE(m_Disk.m_DirectoryUnreadable) << "not the same as a card that is not formatted";
  m_Disk.Format();
  // The slot's values are length 3, start 7 and loop 0.
  m_Disk.m_Slots[1] = {3, 7, 0, {}};
  // The info is made valid first, so that finding it invalid afterwards proves a failed read drops
  // old info and does not leave it standing.
  m_Disk.m_Slots[1].info.magic = CLIP_INFO_MAGIC;
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  EXPECT_FALSE(m_Disk.ReadClipInfo(1, cluster.data()));
  EXPECT_FALSE(m_Disk.m_Slots[1].info.IsValid());
  EXPECT_EQ(m_Disk.GetFailure(), CardFailure::READ);
}

TEST_F(DiskTest, ReadClipInfoTakesTheTrailerOnlyWithItsMagic) {
  std::string path = MakeImage(ONE_GIB);
  OpenImage(path);
  m_Disk.Format();
  // The clip covers clusters 7 to 9, and the trailer is written only to cluster 7: the info comes
  // from the clip's first cluster.
  m_Disk.m_Slots[2] = {3, 7, 0, {}};
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0);
  ClipInfo written;
  written.magic = CLIP_INFO_MAGIC;
  written.SetName("holiday");
  written.year = 2003;
  written.month = 7;
  written.day = 14;
  WriteClipInfo(written, cluster.data() + CLIP_INFO_OFFSET);
  ASSERT_TRUE(m_Disk.WriteCluster(7, cluster.data()));
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
  ASSERT_TRUE(m_Disk.ReadClipInfo(2, buffer.data()));
  EXPECT_EQ(m_Disk.m_Slots[2].info.GetName(), "holiday");
  EXPECT_EQ(m_Disk.m_Slots[2].info.year, 2003);
  EXPECT_EQ(m_Disk.m_Slots[2].info.day, 14);

  cluster[CLIP_INFO_OFFSET] ^= 1;  // not the magic any more
  ASSERT_TRUE(m_Disk.WriteCluster(7, cluster.data()));
  // True means that the cluster was read, not that it held a trailer. The info of the previous
  // read must be gone, or the slot would go on showing "holiday".
  ASSERT_TRUE(m_Disk.ReadClipInfo(2, buffer.data()));
  EXPECT_FALSE(m_Disk.m_Slots[2].info.IsValid());
}

TEST_F(DiskTest, FreeClustersNeverGoBelowZero) {
  OpenImage(MakeImage(ONE_GIB));
  m_Disk.Format();
  // The two lengths add up to 2000 on a card of 1308 clusters. Plain subtraction would give -692,
  // which must become 0.
  m_Disk.m_Slots[1].length = 1000;
  m_Disk.m_Slots[2].length = 1000;
  m_Disk.UpdateFree();
  EXPECT_EQ(m_Disk.m_FreeClusters, 0);
}

TEST_F(DiskTest, ClearSlotKeepsLoopOnlyForTheClockBackground) {
  OpenImage(MakeImage(ONE_GIB));
  m_Disk.Format();
  // Both loop values start out opposite to what is expected: clearing sets slot 0 from 0 to 1 and
  // slot 4 from 1 to 0, so a ClearSlot that left loop alone would fail here.
  m_Disk.m_Slots[0] = {5, 1, 0, {}};
  m_Disk.m_Slots[4] = {5, 9, 1, {}};
  m_Disk.ClearSlot(0);
  m_Disk.ClearSlot(4);
  EXPECT_EQ(m_Disk.m_Slots[0].length, 0);
  EXPECT_EQ(m_Disk.m_Slots[0].loop, 1);
  EXPECT_EQ(m_Disk.m_Slots[4].loop, 0);
  EXPECT_EQ(m_Disk.m_Slots[4].start, 0);
}
