#include "ops/ClipRecovery.h"

#include <random>

#include "card/Directory.h"
#include "ops/DirectoryBackupFile.h"
#include "recovery_fixture.h"

namespace {
class ClipRecovery : public RecoveryCardTest {
protected:
  // Clips in every slot, then: slots 1, 4 and 6 deleted and a clip too long for any gap written into
  // slot 1 (the card is compacted first, leaving an old copy of slot 8 and the end of slot 7's behind),
  // slot 2 moved to slot 4, a clip written over that end of slot 7, slot 3 deleted and a shorter clip
  // written over its first part, another over the next part: the rest of slot 3's frames stays.
  void BuildCard() {
    OpenCard(221);  // the nine clips take 191 clusters
    const char* sources[] = {"testsrc", "testsrc2", "mandelbrot", "smptebars", "life",
                             "cellauto", "rgbtestsrc", "yuvtestsrc", "pal75bars"};
    const int frames[] = {12, 20, 24, 30, 16, 18, 22, 26, 14};
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      Write(slot, Clip("clip" + std::to_string(slot), sources[slot], frames[slot], slot + 1));
    }
    m_FirstDirectory = DirectorySector();
    for (int slot : {1, 4, 6}) Delete(slot);
    Write(1, Clip("long", "testsrc", 30, 10));
    Move(2, 4);
    Write(2, Clip("newer2", "smptehdbars", 9, 11));
    Delete(3);
    Write(3, Clip("newer3", "testsrc2", 12, 12));
    Write(6, Clip("newer6", "mandelbrot", 9, 13));
    ASSERT_TRUE(m_Session.m_Disk.ReadFAT());
    m_Live = m_Session.m_Disk.m_Slots;
  }

  // The found clip with the live slot's clusters, or null.
  const FoundClip* Match(const RecoveryScan& scan, const SlotInfo& slot) {
    for (const FoundClip& clip : scan.clips) {
      if (clip.start == slot.start && clip.length == slot.length) return &clip;
    }
    return nullptr;
  }
  bool IsLive(const FoundClip& clip) {
    for (const SlotInfo& slot : m_Live) {
      if (slot.length != 0 && clip.start == slot.start && clip.length == slot.length) return true;
    }
    return false;
  }

  std::vector<std::uint8_t> m_FirstDirectory;
  std::vector<SlotInfo> m_Live;
};

TEST_F(ClipRecovery, EveryLiveClipIsFoundWhateverTheDirectoryHolds) {
  BuildCard();
  std::vector<std::uint8_t> random(SECTOR_SIZE);
  std::mt19937 generator(29);
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(generator());
  const struct {
    std::vector<std::uint8_t> sector;
    const char* why;
  } damages[] = {
      {random, "random bytes"},
      {std::vector<std::uint8_t>(SECTOR_SIZE, 0), "zeros"},
      {m_FirstDirectory, "an older directory"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.why);
    WriteSector(damage.sector);
    RecoveryScan scan;
    ASSERT_TRUE(ScanForClips(m_Session, scan));
    EXPECT_EQ(scan.totalClusters, 221);

    std::vector<int> choice(scan.clips.size(), NO_SLOT);
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& live = m_Live[static_cast<std::size_t>(slot)];
      const FoundClip* clip = Match(scan, live);
      ASSERT_NE(clip, nullptr) << "slot " << slot << " at " << live.start << ", " << live.length << " clusters";
      EXPECT_TRUE(clip->IsCertain()) << "slot " << slot << ": " << DescribeCertainty(m_Session.Texts(), scan, *clip);
      EXPECT_EQ(clip->info.GetName(), std::filesystem::path(m_Files[slot]).stem().string());
      choice[static_cast<std::size_t>(clip - scan.clips.data())] = slot;
    }
    // What is left of deleted and moved clips is never passed off as sure.
    for (const FoundClip& clip : scan.clips) {
      if (!IsLive(clip)) {
        EXPECT_FALSE(clip.IsCertain()) << DescribeFoundClip(m_Session.Texts(), clip);
      }
    }

    std::string backup = m_Dir.File(std::string("old-") + std::to_string(damage.sector[0]) + ".card");
    m_Host.m_Messages.clear();
    ASSERT_TRUE(ApplyRecovery(m_Session, scan, choice, backup));
    EXPECT_EQ(m_Host.m_Messages.back(), 10305);
    ASSERT_TRUE(m_Session.m_Disk.ReadFAT());
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& listed = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
      EXPECT_EQ(listed.start, m_Live[static_cast<std::size_t>(slot)].start);
      EXPECT_EQ(listed.length, m_Live[static_cast<std::size_t>(slot)].length);
      EXPECT_TRUE(FramesMatchFile(listed.start, listed.length, m_Files[slot])) << "slot " << slot;
    }
    // The recovery undone: the sector as it was found.
    m_Host.m_Answers.assign(1, ID_YES);
    ASSERT_TRUE(IsDirectoryBackupFile(m_Session.Files(), backup));
    ASSERT_TRUE(RestoreDirectoryBackup(m_Session, backup));
    EXPECT_EQ(DirectorySector(), damage.sector);
  }
}
}  // namespace

namespace {
// Two clips from ffmpeg both start their time code at 00:00:00:00: written where an older, longer one
// was, a clip's frames run on into the older clip's without a break. Its title frame shows the middle
// frame and prints the duration of the clip as written, which is where it ends (uncertain still: a
// picture that does not change would match anywhere). Both lengths that share a middle frame.
TEST_F(ClipRecovery, FramesOfAnOlderClipWithTheSameTimeCodeEndWhereTheTitleSays) {
  OpenCard(100);
  std::string older = Clip("older", "testsrc2", 30, 0);
  for (int frames : {10, 11}) {
    SCOPED_TRACE(frames);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    Write(1, older);
    Delete(1);
    Write(1, Clip("newer" + std::to_string(frames), "mandelbrot", frames, 0));
    WriteSector(std::vector<std::uint8_t>(SECTOR_SIZE, 0));
    RecoveryScan scan;
    ASSERT_TRUE(ScanForClips(m_Session, scan));
    ASSERT_EQ(scan.clips.size(), 1u);
    EXPECT_EQ(scan.clips[0].start, 0);
    EXPECT_EQ(scan.clips[0].length, frames + 1);
    EXPECT_EQ(scan.clips[0].doubt, ClipDoubt::SHORTENED);
  }
}
}  // namespace
