// save-card, restore-card and copy-card run as a program on sparse card images.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>

#include "app/ByteOrder.h"
#include "card/CDisk.h"
#include "cli/CliFixture.h"
#include "platform/CLinuxDriveAccess.h"

namespace {
using CardCopyCli = CliFixture;

// Three clips of 30 clusters (13 MB together) out of slot order, and two clock records.
void FillCard(const std::string& image) {
  std::unique_ptr<IBlockDevice> device;
  // A failed ASSERT in this helper returns from the helper alone; the calling test goes on.
  ASSERT_EQ(OpenCardDevice(image, true, device), OPEN_OK);
  CDisk disk;
  ASSERT_EQ(disk.OpenDevice(std::move(device), 0), OPEN_OK);
  disk.Format();
  std::vector<std::uint8_t> bytes(CLUSTER_SIZE);
  const int slots[] = {4, 1, 7};
  for (int i = 0; i < 3; ++i) {
    SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slots[i])];
    // The clips start at cluster 100 for slot 4, 300 for slot 1 and 500 for slot 7. With gaps and
    // a mixed order, a plain cluster-for-cluster copy would not give the packed layout the tests
    // expect.
    info.start = 100 + 200 * i;
    info.length = 30;
    info.loop = i == 1;
    for (std::int32_t c = 0; c < info.length; ++c) {
      // The fill value differs for every cluster: 16 to 45 in slot 1, 64 to 93 in slot 4, 112 to
      // 141 in slot 7.
      std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(slots[i] * 16 + c));
      std::fill(bytes.begin() + CLIP_INFO_OFFSET, bytes.end(), 0);
      if (c == 0) {
        ClipInfo clip;
        clip.magic = CLIP_INFO_MAGIC;
        clip.SetName("clip" + std::to_string(slots[i]));
        WriteClipInfo(clip, bytes.data() + CLIP_INFO_OFFSET);
      }
      ASSERT_TRUE(disk.WriteCluster(info.start + c, bytes.data()));
    }
  }
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, 0x5C);
  ASSERT_TRUE(disk.WriteClockRecord(0, 15, 37, record.data()));
  // The slots were changed in memory and are written last, after their clusters. On return the
  // disk releases the device it owns, so the program can open the image.
  ASSERT_TRUE(disk.WriteFAT());
}

// A small tmpfs, so that an image on it fails its writes once the folder is full.
class CSmallFolder {
public:
  CSmallFolder(const std::string& path, const char* size) : m_Path(path) {
    std::filesystem::create_directory(path);
    // Mounting needs privileges that a test run may lack, so a failure is kept in m_Mounted
    // instead of failing the test.
    m_Mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~CSmallFolder() {
    // MNT_DETACH removes the mount from the tree even while something still has a file on it open.
    if (m_Mounted) ::umount2(m_Path.c_str(), MNT_DETACH);
  }
  bool m_Mounted = false;

private:
  std::string m_Path;
};

// Clips are packed from cluster 0 in slot order: slot 1 takes clusters 0 to 29, so slot 4 starts
// at 30, although it lay first on the source.
const char* const SLOTS_AFTER_RESTORE =
    "slot 1 length 30 start 0 loop 1 title clip1\n"
    "slot 2 length 0 start 0 loop 0\n"
    "slot 3 length 0 start 0 loop 0\n"
    "slot 4 length 30 start 30 loop 0 title clip4\n";
}  // namespace

TEST_F(CardCopyCli, SaveAndRestoreThroughACardFile) {
  FillCard(m_Folder.File("card.img"));
  ASSERT_EQ(Run("save-card " + Quoted("saved.card")), 0) << Err();
  EXPECT_TRUE(ErrHas("Card saved to file."));
  EXPECT_EQ(Run("save-card " + Quoted("saved.card")), 1) << "an existing file is replaced only with --yes";
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("other.img"), 2 * ONE_GIB));
  std::string other = "--settings " + Quoted("cli.ini") + " --image " + Quoted("other.img") + " ";
  EXPECT_EQ(RunBare(other + "restore-card " + Quoted("saved.card")), 1) << "asks first";
  ASSERT_EQ(RunBare(other + "restore-card " + Quoted("saved.card") + " --yes"), 0) << Err();
  ASSERT_EQ(RunBare(other + "info"), 0) << Err();
  EXPECT_TRUE(OutHas(SLOTS_AFTER_RESTORE)) << Out();
  // The clock record has to travel with the clips; it is read from the image directly, without the
  // program.
  EXPECT_EQ(ReadFileRange(m_Folder.File("other.img"), ClockRecordOffset(0, 15, 37), CLOCK_RECORD_SIZE),
            std::string(CLOCK_RECORD_SIZE, '\x5C'));

  WriteWholeFile(m_Folder.File("foreign.card"), std::string(300, 'x'));
  EXPECT_EQ(RunBare(other + "restore-card " + Quoted("foreign.card") + " --yes"), 1);
  EXPECT_TRUE(ErrHas("Not a card file:")) << Err();
}

TEST_F(CardCopyCli, CopyToSeveralCardsReportsEachAndFailsUnlessAllMatch) {
  FillCard(m_Folder.File("card.img"));
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("good.img"), ONE_GIB));
  // The data area has room for 50 clusters, while three clips of 30 need 90.
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("small.img"), (DATA_AREA_SECTOR + 50 * CLUSTER_SECTORS) * SECTOR_SIZE));
  WriteWholeFile(m_Folder.File("cli.ini"), "[Cards]\nImage2=" + m_Folder.File("good.img") + "\n");
  CSmallFolder small(m_Folder.File("full"), "8m");
  std::string limited = m_Folder.File("full/limited.img");
  if (small.m_Mounted) {
    // The sparse image claims 1 GiB but takes almost no space yet, so creating it succeeds.
    // Copying 13 MB of clips into the 8 MB folder then fails part of the way.
    ASSERT_TRUE(CreateSparseImage(limited, ONE_GIB));
  }

  // Another program holds this one.
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("held.img"), ONE_GIB));
  // The holder must outlive the copy, or held.img would no longer be in use.
  std::unique_ptr<IBlockDevice> holder;
  ASSERT_EQ(OpenCardDevice(m_Folder.File("held.img"), true, holder), OPEN_OK);

  std::string targets =
      "--to-drive 2 --to-image " + Quoted("small.img") + " --to-drive 1 --to-image " + Quoted("held.img");
  if (small.m_Mounted) targets += " --to-image '" + limited + "'";
  ASSERT_EQ(Run("copy-card " + targets + " --yes"), 1) << Err();
  // One line per target, in command-line order. Targets after a failed one are still handled, and
  // a single failure is enough for status 1.
  std::string expected = "CARD2\tverified\n" + m_Folder.File("small.img") + "\ttoo-small\nCARD1\tis-source\n" +
                         m_Folder.File("held.img") + "\tin-use\n";
  if (small.m_Mounted) expected += limited + "\twrite-error\n";
  EXPECT_EQ(Out(), expected) << Err();
  EXPECT_TRUE(ErrHas("small.img: not enough room for copy!\nThe clips need 90 clusters, the card holds 50")) << Err();
  EXPECT_TRUE(ErrHas("held.img: the memory card is in use by another program.")) << Err();

  ASSERT_EQ(RunBare("--settings " + Quoted("cli.ini") + " --image " + Quoted("good.img") + " info"), 0) << Err();
  EXPECT_TRUE(OutHas(SLOTS_AFTER_RESTORE)) << Out();
  EXPECT_TRUE(OutHas("slot 7 length 30 start 60 loop 0 title clip7\n")) << Out();

  EXPECT_EQ(Run("copy-card --to-drive 2"), 1) << "asks first";
  EXPECT_EQ(Run("copy-card --to-drive x"), 2);
  EXPECT_EQ(Run("copy-card"), 2);
  // The skip comes last so that the checks on the other targets have already run.
  if (!small.m_Mounted) GTEST_SKIP() << "no tmpfs could be mounted: the target failing mid-way was left out";
}
