// Whole-card copies on sparse images: card files saved and restored onto cards of other sizes, and one
// card copied onto several targets at once, with targets that are too small, fail mid-way or give
// back other bytes than they took.
#include "ops/CardCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/ByteOrder.h"
#include "card/CBlockDeviceFilter.h"
#include "card/Directory.h"
#include "ops/CServices.h"
#include "platform/CLinuxDriveAccess.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {
// Builds card images as sparse files, fills one with a small fragmented source card, then runs
// save, restore and multi-target copy on it through a single session. Clusters and clock records
// carry their own slot, index or second, so data that lands in the wrong place shows up as a
// difference. The scripted host supplies the answers and the abort, which must be set before the
// operation starts, and records the messages the tests check afterwards. The session's disk is
// shared state: restoring switches it to the target, so the source must be reopened before a
// comparison with it. Outcomes are checked in the image files as well as in return values.
std::uint64_t ImageBytes(std::int32_t clusters) {
  // The cast comes before the multiplication so that the byte count is worked out in 64 bits. The
  // file ends exactly with the last cluster, which is how an image made for 11 clusters is later
  // reported as holding 11.
  return (DATA_AREA_SECTOR + static_cast<std::uint64_t>(clusters) * CLUSTER_SECTORS) * SECTOR_SIZE;
}

// opening: lists the image as an open card where the test's file system sees it.
std::unique_ptr<IBlockDevice> OpenImage(const std::string& path, const CardOpening& opening = {}) {
  std::unique_ptr<IBlockDevice> device;
  EXPECT_EQ(OpenCardDevice(path, true, device, opening), OPEN_OK) << path;
  return device;
}

// Bytes of a cluster that say which slot and which cluster of the clip they are.
std::vector<std::uint8_t> ClipCluster(int slot, std::int32_t index) {
  // Slot 2 fills its clusters with 0x32, and the tag for its cluster 3 is 0xC0020003. The index
  // has the low 16 bits to itself, so it must stay below 65536 or it would run into the slot
  // number.
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, static_cast<std::uint8_t>(0x30 + slot));
  WriteLittle32(cluster.data(), 0xC0000000u | (slot << 16) | static_cast<std::uint32_t>(index));
  // The clip info area is cleared in every cluster, but only cluster 0 gets a filled-in record.
  // This has to come before WriteClipInfo, which writes into the same area.
  std::memset(cluster.data() + CLIP_INFO_OFFSET, 0, CLUSTER_SIZE - CLIP_INFO_OFFSET);
  if (index == 0) {
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName("clip " + std::to_string(slot));
    info.year = 2026;
    info.month = 12;
    // Slots count from 0 and days from 1, hence the added one.
    info.day = static_cast<std::uint16_t>(slot + 1);
    WriteClipInfo(info, cluster.data() + CLIP_INFO_OFFSET);
  }
  return cluster;
}

// The number k at the front makes records with the same fill differ, so a record copied to another
// second's place does not compare equal.
std::vector<std::uint8_t> Record(std::uint8_t fill, int k) {
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, fill);
  WriteLittle32(record.data(), static_cast<std::uint32_t>(k));
  return record;
}

// Gives back one flipped byte in every read once the cache has been dropped: a card that takes
// writes but does not keep them.
class CForgetfulDevice : public CBlockDeviceFilter {
public:
  explicit CForgetfulDevice(std::unique_ptr<IBlockDevice> inner) : CBlockDeviceFilter(std::move(inner)) {}
  bool IsRemovable() const override { return true; }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    bool done = m_Inner->Read(buffer, size, moved, error);
    if (done && m_Forgot && moved > 100) static_cast<std::uint8_t*>(buffer)[100] ^= 0x01;
    return done;
  }
  void ForgetCached() override { m_Forgot = true; }
  bool IsImageFile() const override { return false; }  // a card, though it lives in an image

private:
  bool m_Forgot = false;
};

class CardCopyTest : public ::testing::Test {
protected:
  static constexpr std::int32_t SOURCE_CLUSTERS = 400;
  // Records of a partial clock: the first, the preview's 0:15:37, the last.
  static constexpr int CLOCK_RECORDS[] = {0, 937, 43199};

  void SetUp() override {
    m_Source = m_Dir.File("source.img");
    ASSERT_TRUE(CreateSparseImage(m_Source, ImageBytes(SOURCE_CLUSTERS)));
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(OpenImage(m_Source, m_FileSystem.Opening()), 0), OPEN_OK);
    CDisk& disk = m_Session.m_Disk;
    disk.Format();
    ASSERT_TRUE(disk.WriteBlankFrame());
    for (int k : CLOCK_RECORDS)
      ASSERT_TRUE(disk.WriteClockRecord(k / 3600, k / 60 % 60, k % 60, Record(0xA0, k).data()));
    // Fragmented: the clips lie out of slot order with gaps between them.
    PlaceClip(0, 300, 3, 1);
    PlaceClip(2, 20, 5, 0);
    PlaceClip(5, 150, 4, 1);
    ASSERT_TRUE(disk.WriteFAT());
  }

  // Writes the clusters at once but leaves the directory on the card alone; the caller has to call
  // WriteFAT. A failed write leaves the slot unchanged, since the assertion returns from this
  // method.
  void PlaceClip(int slot, std::int32_t start, std::int32_t length, int loop) {
    for (std::int32_t i = 0; i < length; ++i) {
      ASSERT_TRUE(m_Session.m_Disk.WriteCluster(start + i, ClipCluster(slot, i).data()));
    }
    SlotInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
    info.start = start;
    info.length = length;
    info.loop = loop;
  }

  // Bytes never written read as zero, which lets tests recognise an untouched card by an all-zero
  // sector 0.
  std::string MakeImage(const std::string& name, std::int32_t clusters) {
    std::string path = m_Dir.File(name);
    EXPECT_TRUE(CreateSparseImage(path, ImageBytes(clusters)));
    return path;
  }
  // A formatted card that lists an old clip in slot 1 (clusters 0 to 99).
  std::string MakeUsedImage(const std::string& name, std::int32_t clusters) {
    // The local disk closes the image on return, so a test can open it again as a target. The old
    // clip covers clusters 0 to 11, the very ones a copy of the source writes, so an old directory
    // left in place would list overwritten clusters.
    std::string path = MakeImage(name, clusters);
    CDisk disk;
    EXPECT_EQ(disk.OpenDevice(OpenImage(path), 3), OPEN_OK);
    disk.Format();
    disk.m_Slots[1].length = 100;
    EXPECT_TRUE(disk.WriteFAT());
    return path;
  }
  // The card at path lists no clip.
  void ExpectEmptyDirectory(const std::string& path, std::int32_t clusters) {
    // Sector 0 must decode as a valid directory for this card size; a damaged one fails here
    // instead of passing as empty.
    std::vector<SlotInfo> slots;
    std::string sector = Sector0(path);
    ASSERT_TRUE(DecodeDirectory(reinterpret_cast<const std::uint8_t*>(sector.data()), clusters, slots)) << path;
    for (const SlotInfo& slot : slots) EXPECT_EQ(slot.length, 0) << path;
  }

  // The card of path as the program lists it, compared slot by slot with the source: lengths, loop
  // flags, every cluster (title frame and clip info included); then the clock area and blank frame.
  void ExpectSameCard(const std::string& path) {
    // The source side is read through the session's disk, so that disk must have the source image
    // open and its slots loaded when this is called. The copy gets a disk of its own.
    CDisk copy;
    ASSERT_EQ(copy.OpenDevice(OpenImage(path), 1), OPEN_OK);
    ASSERT_TRUE(copy.ReadFAT()) << path;
    std::vector<std::uint8_t> ours(CLUSTER_SIZE), theirs(CLUSTER_SIZE);
    // The cluster where the next clip must start. Empty slots do not move it: slot 2 follows slot
    // 0 directly at cluster 3.
    std::int32_t next = 0;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& source = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
      const SlotInfo& copied = copy.m_Slots[static_cast<std::size_t>(slot)];
      ASSERT_EQ(copied.length, source.length) << "slot " << slot;
      if (source.length == 0) continue;
      EXPECT_EQ(copied.loop, source.loop) << "slot " << slot;
      EXPECT_EQ(copied.start, next) << "clips are placed from cluster 0 in slot order";
      next += source.length;
      // ReadFAT alone is not relied on for the name; this read loads the clip info that the next
      // line checks.
      ASSERT_TRUE(copy.ReadClipInfo(slot, theirs.data()));
      EXPECT_EQ(copy.m_Slots[static_cast<std::size_t>(slot)].info.GetName(), "clip " + std::to_string(slot));
      for (std::int32_t i = 0; i < source.length; ++i) {
        ASSERT_TRUE(m_Session.m_Disk.ReadCluster(source.start + i, ours.data()));
        ASSERT_TRUE(copy.ReadCluster(copied.start + i, theirs.data()));
        ASSERT_EQ(ours, theirs) << "slot " << slot << " cluster " << i;
      }
    }
    // Everything before cluster 0: directory aside, the clock area and the blank frame byte for byte.
    EXPECT_EQ(ReadFileRange(path, SECTOR_SIZE, 1 << 20), ReadFileRange(m_Source, SECTOR_SIZE, 1 << 20));
    // Second 5 has no record in the source, so this also checks that an absent record stays absent
    // in the copy.
    for (int k : {0, 5, 937, 43199}) {
      std::uint64_t at = ClockRecordOffset(k / 3600, k / 60 % 60, k % 60);
      EXPECT_EQ(ReadFileRange(path, at, CLOCK_RECORD_SIZE), ReadFileRange(m_Source, at, CLOCK_RECORD_SIZE))
          << "record " << k;
    }
    EXPECT_EQ(ReadFileRange(path, ClusterOffset(-1), CLUSTER_SIZE),
              ReadFileRange(m_Source, ClusterOffset(-1), CLUSTER_SIZE));
  }

  bool SaveTo(const std::string& path) { return SaveCard(m_Session, path); }

  // Opens path as the session's card (the source image is closed).
  void SwitchTo(const std::string& path) { ASSERT_EQ(m_Session.m_Disk.OpenDevice(OpenImage(path), 1), OPEN_OK); }

  // Reads the directory sector from the file itself, past the session and its copy in memory.
  std::string Sector0(const std::string& path) { return ReadFileRange(path, 0, SECTOR_SIZE); }

  CTempDir m_Dir;
  CScriptedHost m_Host;
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  CCardSession m_Session{m_Host, nullptr, m_Services};
  std::string m_Source;
};

// Takes the full round trip from a 400-cluster card through a file to a 900-cluster one.
TEST_F(CardCopyTest, SavedCardRestoredOntoABlankCardOfAnotherSizeListsTheSameSlotsClockAndFrames) {
  std::string file = m_Dir.File("saved.card");
  ASSERT_TRUE(SaveTo(file));
  EXPECT_EQ(m_Host.m_Messages.back(), 10199);
  // Only what the card uses is in the file: 12 clusters, 3 records and the fixed parts.
  EXPECT_LT(std::filesystem::file_size(file), 13 * CLUSTER_SIZE + 3 * CLOCK_RECORD_SIZE + 8192);
  // Kept because switching the session to the target replaces the disk these slots belong to.
  std::vector<SlotInfo> sourceSlots = m_Session.m_Disk.m_Slots;

  // A larger, never formatted card with an old clock record where the source has none.
  std::string blank = MakeImage("blank.img", 900);
  {
    // Opening for both input and output keeps the image's length; output alone would truncate it.
    // The enclosing block closes the stream, so the bytes are in the file before the card is
    // opened.
    std::fstream image(blank, std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(static_cast<std::streamoff>(ClockRecordOffset(0, 0, 5)));
    image << std::string(CLOCK_RECORD_SIZE, '\x77');
  }
  SwitchTo(blank);
  m_Host.m_Answers.push_back(ID_YES);
  ASSERT_TRUE(RestoreCard(m_Session, file));
  EXPECT_EQ(m_Host.m_Messages.back(), 10039);
  EXPECT_TRUE(m_Session.IsCardReady()) << "the restored card is listed at once";

  // Opening the source does not bring its slots back here, so they are put back by hand for the
  // comparison.
  ASSERT_EQ(m_Session.m_Disk.OpenDevice(OpenImage(m_Source), 0), OPEN_OK);
  m_Session.m_Disk.m_Slots = sourceSlots;
  ExpectSameCard(blank);
  // The restore has to clear the old record, not just skip the second, or the target would keep a
  // clock entry the source never had.
  EXPECT_EQ(ReadFileRange(blank, ClockRecordOffset(0, 0, 5), CLOCK_RECORD_SIZE), std::string(CLOCK_RECORD_SIZE, '\0'));
}

TEST_F(CardCopyTest, RestoreRefusesACardTooSmallForTheClipsBeforeWritingAnything) {
  std::string file = m_Dir.File("saved.card");
  ASSERT_TRUE(SaveTo(file));
  std::string small = MakeImage("small.img", 11);  // the clips take 12 clusters
  SwitchTo(small);
  m_Session.m_SelectedCard = -1;
  m_Host.m_Answers.push_back(ID_YES);
  EXPECT_FALSE(RestoreCard(m_Session, file));
  EXPECT_EQ(m_Host.m_Messages.back(), 10183);
  EXPECT_NE(m_Host.m_MessageTexts.back().find("need 12 clusters, the card holds 11: 1 clusters"), std::string::npos)
      << m_Host.m_MessageTexts.back();
  // An unchanged length shows that no write past the end made the image grow.
  EXPECT_EQ(std::filesystem::file_size(small), ImageBytes(11));
  EXPECT_EQ(Sector0(small), std::string(SECTOR_SIZE, '\0')) << "nothing written";
}

TEST_F(CardCopyTest, ForeignAndDamagedCardFilesAreRefusedAndTheCardKeepsItsDirectory) {
  std::string file = m_Dir.File("saved.card");
  ASSERT_TRUE(SaveTo(file));
  std::string good = ReadWholeFile(file);
  std::string target = MakeImage("target.img", 100);
  SwitchTo(target);
  m_Session.m_Disk.Format();
  ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  // Taken after a valid empty directory is written, so a refused restore that touched sector 0
  // would show.
  const std::string before = Sector0(target);
  struct Case {
    const char* why;
    std::size_t at;  // byte changed (npos: the file cut short instead)
    int message;
  } cases[] = {
      {"not a card file at all", 0, 10180},
      {"a newer version", 8, 10182},
      {"the part table's checksum", 70, 10181},
      {"a byte of the last clip (found by the check before writing)", good.size() - 10, 10181},
      {"a clock record", good.size() - 12 * CLUSTER_SIZE - 100, 10181},
      {"cut short", std::string::npos, 10181},
  };
  // Each round damages a fresh copy of the good file. The clips' 12 clusters end the file, so 10
  // bytes from the end is clip data and 100 bytes before those clusters is clock data.
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.at == std::string::npos)
      bad.resize(bad.size() - 1);
    else
      bad[c.at] = static_cast<char>(bad[c.at] ^ 0x5A);
    WriteWholeFile(file, bad);
    // Replaces the list instead of adding to it, so an answer left unused by an earlier refusal
    // does not carry over.
    m_Host.m_Answers.assign(1, ID_YES);
    EXPECT_FALSE(RestoreCard(m_Session, file)) << c.why;
    EXPECT_EQ(m_Host.m_Messages.back(), c.message) << c.why;
    EXPECT_EQ(Sector0(target), before) << c.why;
  }
}

TEST_F(CardCopyTest, CopyToThreeTargetsAtOnceReportsTheTooSmallAndTheFailingOneAndTheGoodOneMatches) {
  std::string good = MakeImage("good.img", 500);
  std::string small = MakeImage("small.img", 10);
  std::string failing = MakeUsedImage("failing.img", 500);
  std::vector<CopyTargetRequest> targets(3);
  targets[0] = {"good.img", OpenImage(good)};
  targets[1] = {"small.img", OpenImage(small)};
  // Pulled out after the clock area: every write from the clips on fails.
  auto faulty = std::make_unique<CFaultyDevice>(OpenImage(failing));
  // The directory and clock area lie below this offset, so the target is emptied and gets its
  // clock before its first clip write fails.
  faulty->m_FailWrite = [](std::uint64_t offset) { return offset >= ClusterOffset(0); };
  targets[2] = {"failing.img", std::move(faulty)};
  m_Host.m_Answers.push_back(ID_YES);

  // One answer covers all three targets, and the results come back in the order of the requests.
  std::vector<CopyResult> results = CopyCardTo(m_Session, targets);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], CopyResult::MATCHED);
  EXPECT_EQ(results[1], CopyResult::TOO_SMALL);
  EXPECT_EQ(results[2], CopyResult::WRITE_FAILED);
  const std::string& summary = m_Host.m_MessageTexts.back();
  EXPECT_NE(summary.find("good.img: copy verified."), std::string::npos) << summary;
  EXPECT_NE(summary.find("small.img: not enough room"), std::string::npos) << summary;
  EXPECT_NE(summary.find("failing.img: write error"), std::string::npos) << summary;
  targets.clear();  // closes the images
  ExpectSameCard(good);
  EXPECT_EQ(Sector0(small), std::string(SECTOR_SIZE, '\0')) << "a card too small is not touched";
  // The failed card lists nothing: its old clip left the directory before its clusters were written.
  ExpectEmptyDirectory(failing, 500);
}

TEST_F(CardCopyTest, ACardThatGivesBackOtherBytesIsReportedAsDifferent) {
  std::vector<CopyTargetRequest> targets(1);
  targets[0] = {"CARD2", std::make_unique<CForgetfulDevice>(OpenImage(MakeImage("t.img", 100)))};
  m_Host.m_Answers.push_back(ID_YES);
  std::vector<CopyResult> results = CopyCardTo(m_Session, targets);
  ASSERT_EQ(results.size(), 1u);
  // The writes do reach the image, so the only way to this result is a read-back after
  // ForgetCached has been called.
  EXPECT_EQ(results[0], CopyResult::MISMATCH);
  EXPECT_NE(m_Host.m_MessageTexts.back().find("CARD2: the copy read back differs"), std::string::npos);
}

TEST_F(CardCopyTest, AnUntrustedSourceDirectoryIsRefusedBeforeAnyTargetIsWritten) {
  struct Case {
    const char* why;
    int slot;
    std::int32_t start, length;
    int message;
  } cases[] = {
      {"runs past the last cluster", 8, SOURCE_CLUSTERS - 2, 3, 10193},
      {"shares clusters with slot 2", 7, 22, 10, 10194},
  };
  for (const Case& c : cases) {
    // The bad slot exists in memory only. In the first case clusters 398 to 400 are claimed where
    // 399 is the last; in the second, 22 to 31 overlap slot 2's 20 to 24.
    std::vector<SlotInfo> saved = m_Session.m_Disk.m_Slots;
    SlotInfo& bad = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(c.slot)];
    bad.start = c.start;
    bad.length = c.length;
    std::string target = MakeImage("t.img", 500);
    std::vector<CopyTargetRequest> targets(1);
    targets[0] = {"t.img", OpenImage(target)};
    m_Host.m_Answers.assign(1, ID_YES);
    EXPECT_TRUE(CopyCardTo(m_Session, targets).empty()) << c.why;
    EXPECT_EQ(m_Host.m_Messages.back(), c.message) << c.why;
    EXPECT_EQ(Sector0(target), std::string(SECTOR_SIZE, '\0')) << c.why;
    EXPECT_FALSE(SaveTo(m_Dir.File("x.card"))) << c.why;
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("x.card"))) << c.why;
    // Put back so that the next case meets only its own bad slot.
    m_Session.m_Disk.m_Slots = saved;
  }
}

TEST_F(CardCopyTest, AbortStopsEveryTargetAndLeavesItsDirectoryEmpty) {
  std::string target = MakeUsedImage("t.img", 500);
  std::vector<CopyTargetRequest> targets(1);
  targets[0] = {"t.img", OpenImage(target)};
  m_Host.m_Answers.push_back(ID_YES);
  // The host's abort goes through the session, as the callback asks it to stop while the copy is
  // running.
  m_Host.m_AbortAfterPumps = 3;
  m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
  std::vector<CopyResult> results = CopyCardTo(m_Session, targets);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], CopyResult::ABORTED);
  // The busy flag must be cleared on the abort path too.
  EXPECT_FALSE(m_Session.m_Busy);
  ExpectEmptyDirectory(target, 500);
}

TEST_F(CardCopyTest, ASaveThatCannotCompleteLeavesTheOldFileAndNoTemporaryFile) {
  std::string file = m_Dir.File("saved.card");
  WriteWholeFile(file, "old contents");
  m_Host.m_AbortAfterPumps = 2;
  m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
  EXPECT_FALSE(SaveTo(file));
  EXPECT_EQ(m_Host.m_Messages.back(), 10038);
  EXPECT_EQ(ReadWholeFile(file), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Dir.Path()), {}), 2) << "source.img and saved.card";
  // A folder in the way is not replaced.
  std::filesystem::create_directory(m_Dir.File("folder.card"));
  m_Host.m_AbortAfterPumps = -1;
  EXPECT_FALSE(SaveTo(m_Dir.File("folder.card")));
  EXPECT_EQ(m_Host.m_Messages.back(), 10079);
  EXPECT_FALSE(SaveTo(m_Source)) << "the open card itself";
  EXPECT_EQ(m_Host.m_Messages.back(), 10227);
}
}  // namespace
