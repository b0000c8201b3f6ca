// The recovery's reading, stopping, choosing and writing, on made-up cards: frames that carry their
// cluster number, title clusters with a clip info trailer.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "app/TextIds.h"
#include "card/CBlockDeviceFilter.h"
#include "card/DirectoryBackup.h"
#include "clip_fixture.h"
#include "ops/ClipRecovery.h"
#include "ops/DirectoryBackupFile.h"
#include "platform/CLinuxDriveAccess.h"
#include "support/CMemoryJournalStore.h"

namespace {
// Counts the bytes read through it.
class CCountingDevice : public CBlockDeviceFilter {
public:
  // Takes ownership of the wrapped device; calls not overridden here are left to the base filter.
  explicit CCountingDevice(std::unique_ptr<IBlockDevice> inner) : CBlockDeviceFilter(std::move(inner)) {}
  // Shared, because the device itself is moved into the card object: the test keeps a copy of this
  // pointer and can still read and reset the count afterwards.
  std::shared_ptr<std::uint64_t> m_Read = std::make_shared<std::uint64_t>(0);
  bool IsRemovable() const override { return true; }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override {
    // The moved bytes are added whether or not the read succeeded, so a transfer that fails part
    // way still counts for what it delivered.
    bool done = m_Inner->Read(buffer, size, moved, error);
    *m_Read += moved;
    return done;
  }
};

// A card taken out: every transfer fails as the system then answers.
class CPulledCard : public CBlockDeviceFilter {
public:
  explicit CPulledCard(std::unique_ptr<IBlockDevice> inner) : CBlockDeviceFilter(std::move(inner)) {}
  bool Read(void*, std::size_t, std::size_t& moved, int& error) override { return Gone(moved, error); }
  bool Write(const void*, std::size_t, std::size_t& moved, int& error) override { return Gone(moved, error); }

private:
  // Reports no bytes moved together with ENOMEDIUM, so that the caller sees a missing medium and
  // not a short transfer or a plain read error.
  static bool Gone(std::size_t& moved, int& error) {
    moved = 0;
    error = ENOMEDIUM;
    return false;
  }
};

class RecoverySteps : public ClipCardTest {
protected:
  // A clip whose title cluster carries a trailer naming it; its frames carry no recording time.
  void PlaceTitledClip(std::int32_t start, std::int32_t length, const std::string& name) {
    // Starts at start + 1, as the first cluster is the title: a clip at 10 with length 20 gets
    // marked frames in clusters 11 to 29.
    for (std::int32_t c = start + 1; c < start + length; ++c) WriteMarkedCluster(c, CARD_FRAME_MARK | c);
    // Zeros everywhere but in the trailer, so the name can come from nowhere else and the title
    // holds no frame mark.
    std::vector<std::uint8_t> title(CLUSTER_SIZE, 0);
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName(name);
    WriteClipInfo(info, title.data() + CLIP_INFO_OFFSET);
    // A failing ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with an incomplete clip.
    ASSERT_TRUE(m_Session.m_Disk.WriteCluster(start, title.data()));
  }
  // Uses EXPECT since ASSERT cannot be used in a function that returns a value; after a failure
  // the caller gets whatever the scan had collected.
  RecoveryScan Scan() {
    RecoveryScan scan;
    EXPECT_TRUE(ScanForClips(m_Session, scan));
    return scan;
  }
  // Reads the directory sector, at offset 0, from the image file itself and not through the
  // session, so it shows what really reached the card.
  std::string Sector() { return ReadFileRange(m_Dir.File("card.img"), 0, SECTOR_SIZE); }
};

TEST_F(RecoverySteps, ReadsTenSectorsPerWrittenClusterAndNothingOfTheHoles) {
  std::string image = m_Dir.File("sparse.img");
  const std::int32_t clusters = 4000;
  // Sized in 64-bit arithmetic: the start of the data area plus 4000 clusters. Nothing is written
  // yet, so the image is all holes until the clips are placed.
  ASSERT_TRUE(CreateSparseImage(image, (DATA_AREA_SECTOR + std::uint64_t{clusters} * CLUSTER_SECTORS) * SECTOR_SIZE));
  std::unique_ptr<IBlockDevice> device;
  ASSERT_EQ(OpenCardDevice(image, true, device), OPEN_OK);
  auto counting = std::make_unique<CCountingDevice>(std::move(device));
  // Copied before the device is moved away on the next line; afterwards the pointer counting is
  // null.
  std::shared_ptr<std::uint64_t> read = counting->m_Read;
  ASSERT_EQ(m_Session.m_Disk.OpenDevice(std::move(counting), 0), OPEN_OK);
  // The two clips make 30 + 20 = 50 written clusters, far apart, with holes before, between and
  // after them.
  PlaceTitledClip(1000, 30, "first");
  PlaceTitledClip(3000, 20, "second");
  *read = 0;
  RecoveryScan scan = Scan();
  ASSERT_EQ(scan.clips.size(), 2u);
  EXPECT_EQ(scan.clips[1].start, 3000);
  // Each written cluster (and the one before it) costs ten sectors; each title and middle frame a
  // cluster. An unwritten file system block next to a written one may be read as well.
  std::uint64_t expected = (50 + 2) * (SECTOR_SIZE + CLUSTER_HEAD_SIZE) + 4 * CLUSTER_SIZE;
  // The expected sum is 52 heads (50 written clusters and the one before each clip) plus 4 whole
  // clusters (title and middle frame of two clips). Four clusters more are allowed for
  // neighbouring file system blocks.
  EXPECT_LE(*read, expected + 4 * CLUSTER_SIZE);
  // The lower bound shows that the scan did go through the counting device; without it a count
  // stuck at zero would pass.
  EXPECT_GE(*read, 50 * (SECTOR_SIZE + CLUSTER_HEAD_SIZE));
}

TEST_F(RecoverySteps, AbortStopsItAndAFailedReadIsToldOnce) {
  OpenCard(300);
  PlaceTitledClip(10, 20, "one");
  // The hook returns false, so no read fails; it only delays them, which gives the abort a scan
  // still in progress to stop.
  m_Faulty->m_FailRead = [](std::uint64_t) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // a slow card: many steps
    return false;
  };
  m_Host.m_AbortAfterPumps = 1;
  m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
  RecoveryScan scan;
  EXPECT_FALSE(ScanForClips(m_Session, scan));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10038});
  // The clip at cluster 10 is whole and readable, yet an aborted scan hands back no clips at all.
  EXPECT_TRUE(scan.clips.empty());

  ResetHost();
  // Reads at cluster 100 and before still succeed, so the scan gets past the clip at 10 to 29
  // before the card starts to fail.
  m_Faulty->m_FailRead = [](std::uint64_t offset) { return offset > ClusterOffset(100); };
  EXPECT_FALSE(ScanForClips(m_Session, scan));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10015});
  // The session must be released after a failed scan too, or it would stay marked as busy.
  EXPECT_FALSE(m_Session.m_Busy);
}

TEST_F(RecoverySteps, ApplyingWritesTheDirectorySectorAndNothingElse) {
  OpenCard(300);
  PlaceTitledClip(10, 20, "one");
  PlaceTitledClip(40, 5, "two");
  RecoveryScan scan = Scan();
  ASSERT_EQ(scan.clips.size(), 2u);
  std::vector<int> choice = DefaultRecoverySlots(scan);
  EXPECT_EQ(choice, (std::vector<int>{1, 2}));
  // The position is the clip's index in the scan, the value its slot: the clip at 10 goes to slot
  // 0, the one at 40 to slot 5.
  choice = {0, 5};
  // Placing the clips was recorded as well; cleared so that the list holds only what ApplyRecovery
  // writes.
  m_Writes->clear();
  std::string backup = m_Dir.File("old.card");
  // Taken before applying, as the same sector is overwritten then.
  std::string before = Sector();
  ASSERT_TRUE(ApplyRecovery(m_Session, scan, choice, backup));
  ASSERT_EQ(m_Writes->size(), 1u);
  EXPECT_EQ((*m_Writes)[0].offset, 0u);
  EXPECT_EQ((*m_Writes)[0].bytes.size(), SECTOR_SIZE);
  std::vector<SlotInfo> slots = CardSlots();
  EXPECT_EQ(slots[0].start, 10);
  EXPECT_EQ(slots[0].length, 20);
  EXPECT_EQ(slots[5].start, 40);
  EXPECT_EQ(slots[5].length, 5);
  // The backup holds the sector that was there.
  std::string saved = ReadWholeFile(backup).substr(DIRECTORY_BACKUP_SIZE - SECTOR_SIZE);
  // The old sector forms the last SECTOR_SIZE bytes of the backup, so cutting off what precedes it
  // leaves the bytes to compare.
  EXPECT_EQ(saved, before);
}

TEST_F(RecoverySteps, NothingIsWrittenWhenTheOldDirectoryCannotBeSaved) {
  OpenCard(300);
  PlaceTitledClip(10, 20, "one");
  RecoveryScan scan = Scan();
  std::string fifo = m_Dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int message;
    const char* why;
  } cases[] = {
      {fifo, 10079, "a FIFO is no file to save into"},
      {m_Dir.File("missing/old.card"), 10307, "a folder that is not there"},
      {"", 10307, "no state folder"},
  };
  for (const auto& c : cases) {
    ResetHost();
    m_Writes->clear();
    // A modifiable copy of the const table's path, fresh for each case.
    std::string path = c.path;
    EXPECT_FALSE(ApplyRecovery(m_Session, scan, DefaultRecoverySlots(scan), path)) << c.why;
    // The backup has to succeed before the first write: a directory replaced without one could not
    // be brought back.
    EXPECT_TRUE(m_Writes->empty()) << c.why;
    EXPECT_EQ(m_Host.m_Messages, std::vector<int>{c.message}) << c.why;
  }
}

TEST_F(RecoverySteps, ChoicesOfSlots) {
  RecoveryScan scan;
  scan.clips.resize(11);
  // Clip 2 is a copy of clip 0. Of the ten others, clips 0 and 1 get slots 1 and 2, clips 3 to 8
  // get slots 3 to 8, and clips 9 and 10 find no slot left.
  scan.clips[2].copyOf = 0;
  std::vector<int> defaults = DefaultRecoverySlots(scan);
  EXPECT_EQ(defaults, (std::vector<int>{1, 2, NO_SLOT, 3, 4, 5, 6, 7, 8, NO_SLOT, NO_SLOT}))
      << "copies are left out, and only eight clips go into slots 1 to 8";
  // Clip 2 is still a copy after the cut to three clips, so the first case also shows that a copy
  // may be given a slot when it is named explicitly.
  scan.clips.resize(3);
  const struct {
    std::vector<int> slots;
    bool valid;
    const char* why;
  } cases[] = {
      {{0, NO_SLOT, 8}, true, "slot 0 when named"},
      {{1, 1, NO_SLOT}, false, "one slot twice"},
      {{9, NO_SLOT, NO_SLOT}, false, "no slot 9"},
      {{NO_SLOT, NO_SLOT, NO_SLOT}, false, "nothing listed"},
      {{1, 2}, false, "a slot for every clip found"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRecoveryChoiceValid(scan, c.slots), c.valid) << c.why;
}

TEST_F(RecoverySteps, ABackupGoesBackOnlyOntoItsOwnCard) {
  OpenCard(300);
  // Left empty, so SaveDirectoryBackup chooses the name and returns it here.
  std::string path;
  CMemoryJournalStore store;
  m_Session.m_Journals = &store;
  std::string before = Sector();
  ASSERT_TRUE(SaveDirectoryBackup(m_Session, path));
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(path.rfind(store.Location() + "/directory-", 0), 0u) << path;
  // Saved into the state folder as a record; here it goes into a file to be restored from.
  std::string file = m_Dir.File("old.card");
  std::vector<std::uint8_t> bytes;
  // Removes the folder and its slash from the path; what remains is the name the store knows the
  // record by.
  ASSERT_TRUE(store.Load(path.substr(store.Location().size() + 1), DIRECTORY_BACKUP_SIZE, bytes));
  WriteWholeFile(file, std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(IsDirectoryBackupFile(m_Session.Files(), file));

  m_Session.m_Disk.Close();
  // One cluster fewer than the card the backup was made from is enough to make it another card.
  OpenCard(299);
  ResetHost();
  // Yes is ready as an answer, so the refusal cannot come from a missing one; the message list
  // shows that no question was asked.
  m_Host.m_Answers.assign(1, ID_YES);
  EXPECT_FALSE(RestoreDirectoryBackup(m_Session, file));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10309});

  std::string text = ReadWholeFile(file);
  // Flips a single bit. The card is still the wrong one, yet the message is now that of a damaged
  // file: the contents are checked before the card.
  text[100] ^= 1;
  WriteWholeFile(file, text);
  ResetHost();
  EXPECT_FALSE(RestoreDirectoryBackup(m_Session, file));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10181});
}

TEST_F(RecoverySteps, ACardTakenOutDuringARestoreIsToldOnceAsGone) {
  OpenCard(300);
  std::string file = m_Dir.File("old.card");
  std::string sector = Sector();
  // Encoded for 300 clusters like the open card, so the restore is not refused as belonging to
  // another card.
  std::vector<std::uint8_t> bytes = EncodeDirectoryBackup(reinterpret_cast<const std::uint8_t*>(sector.data()), 300);
  WriteWholeFile(file, std::string(bytes.begin(), bytes.end()));
  // Opening succeeds although every read and write fails, so the loss is first met during the
  // restore itself.
  ASSERT_EQ(m_Session.m_Disk.OpenDevice(std::make_unique<CPulledCard>(ReopenCard()), 0), OPEN_OK);
  ResetHost();
  m_Host.m_Answers.assign(1, ID_YES);
  EXPECT_FALSE(RestoreDirectoryBackup(m_Session, file));
  // The question comes first, then one message for the lost card, with no read or write error
  // beside it.
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{RESTORE_DIRECTORY_QUESTION_TEXT, CARD_GONE_TEXT}));
}
}  // namespace
