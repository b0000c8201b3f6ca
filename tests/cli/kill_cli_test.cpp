// A compacting write-clip killed by SIGKILL at every card write, card flush and file rename it makes
// (the journal's commits among them): opening the card again finishes the interrupted move, and every
// clip is intact to the byte. A small preloaded library sends the SIGKILL on entry to the chosen call,
// so each run stops at an exact write, not at a moment (strace's injection would stop the process at
// every system call, which takes minutes on a busy machine).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "card/CardLayout.h"
#include "card/CardRecord.h"
#include "card/Directory.h"
#include "cli/CliFixture.h"

namespace {
using Bytes = std::string;
constexpr std::int32_t CARD_CLUSTERS = 24;
constexpr std::uint64_t CARD_RECORD_OFFSET = static_cast<std::uint64_t>(CARD_RECORD_SECTOR) * SECTOR_SIZE;

class KilledCli : public CliFixture {
protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), ClusterOffset(CARD_CLUSTERS)));
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }

  Bytes ReadImage(std::uint64_t offset, std::size_t size) { return ReadFileRange(m_Folder.File("card.img"), offset, size); }
  void WriteImage(std::uint64_t offset, const Bytes& bytes) {
    int file = ::open(m_Folder.File("card.img").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
    ::close(file);
  }
  // What a write can change: the directory, the card's own record (the last sector of the blank
  // frame's cluster) and the data area.
  struct Snapshot {
    Bytes directory, record, data;
  };
  Snapshot TakeSnapshot() {
    return {ReadImage(0, SECTOR_SIZE), ReadImage(CARD_RECORD_OFFSET, SECTOR_SIZE),
            ReadImage(ClusterOffset(0), static_cast<std::size_t>(CARD_CLUSTERS) * CLUSTER_SIZE)};
  }
  void Restore(const Snapshot& snapshot) {
    WriteImage(0, snapshot.directory);
    WriteImage(CARD_RECORD_OFFSET, snapshot.record);
    WriteImage(ClusterOffset(0), snapshot.data);
    std::filesystem::remove_all(m_Folder.File("state"));
  }

  // Slot -> every cluster of its clip, title frame first, as the card's directory places it.
  std::map<int, Bytes> Clips() {
    std::vector<SlotInfo> slots;
    Bytes sector = ReadImage(0, SECTOR_SIZE);
    if (!DecodeDirectory(reinterpret_cast<const std::uint8_t*>(sector.data()), CARD_CLUSTERS, slots)) return {};
    std::map<int, Bytes> clips;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& info = slots[static_cast<std::size_t>(slot)];
      if (info.length != 0) clips[slot] = ReadImage(ClusterOffset(info.start), static_cast<std::size_t>(info.length) * CLUSTER_SIZE);
    }
    return clips;
  }

  // A command on image with the kill library preloaded; environment: its settings.
  std::string Preloaded(const std::string& environment, const std::string& image, const std::string& arguments) {
    return "LC_ALL=C XDG_STATE_HOME=" + Quoted("state") + " LD_PRELOAD='" + KILL_AT_CALL_LIBRARY +
           "' ASAN_OPTIONS=verify_asan_link_order=0 " + environment + " '" + CLI_PROGRAM + "' --settings " +
           Quoted("cli.ini") + " --image " + Quoted(image) + " " + arguments + " </dev/null >/dev/null 2>" +
           Quoted(image + ".err");
  }
  // The write of the new clip onto image.
  std::string PreloadedWrite(const std::string& environment, const std::string& image = "card.img") {
    return Preloaded(environment, image, "write-clip 4 " + Quoted("d.dv"));
  }
  int Journals() {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.File("state/vintrel"), error))
      count += entry.path().extension() == ".journal" ? 1 : 0;
    return count;
  }
  // Slot 1 (3 clusters) in front of slot 2 (11) and slot 3 (4); deleting slot 1 leaves gaps of 3 and 6
  // clusters, so the 9 clusters of the new clip need a compaction in which slots 2 and 3 both move 3
  // clusters down onto clusters they occupy.
  // copyTo: an image that becomes a copy of the card (copy-card) before slot 1 is deleted on both, so
  // the two are alike in size and directory.
  void MakeFragmentedCard(const std::string& copyTo = "") {
    ASSERT_EQ(Run("write-clip 1 '" + MakeDvClip("a.dv", 2) + "'"), 0) << Err();
    ASSERT_EQ(Run("write-clip 2 '" + MakeDvClip("b.dv", 10) + "'"), 0) << Err();
    ASSERT_EQ(Run("write-clip 3 '" + MakeDvClip("c.dv", 3) + "'"), 0) << Err();
    if (!copyTo.empty()) {
      ASSERT_EQ(Run("make-image " + Quoted(copyTo) + " " + std::to_string(ClusterOffset(CARD_CLUSTERS) / 512) + "s"), 0)
          << Err();
      ASSERT_EQ(Run("copy-card --to-image " + Quoted(copyTo) + " --yes"), 0) << Err();
      ASSERT_EQ(RunBare("--settings " + Quoted("cli.ini") + " --image " + Quoted(copyTo) + " delete 1 --yes"), 0) << Err();
    }
    ASSERT_EQ(Run("delete 1 --yes"), 0) << Err();
    MakeDvClip("d.dv", 8);
  }
  // How often the uninterrupted write makes each of the calls.
  std::map<std::string, int> CountCalls() {
    EXPECT_EQ(RunCommand(PreloadedWrite("VINTREL_CALL_COUNTS=" + Quoted("counts.txt"))), 0)
        << ReadWholeFile(m_Folder.File("card.img.err"));
    std::map<std::string, int> counts;
    std::istringstream lines(ReadWholeFile(m_Folder.File("counts.txt")));
    std::string name;
    int count = 0;
    while (lines >> name >> count) counts[name] = count;
    return counts;
  }
};

TEST_F(KilledCli, EveryKillOfACompactingWriteIsRepairedWhenTheCardIsOpenedAgain) {
  MakeFragmentedCard();
  std::map<int, Bytes> before = Clips();
  ASSERT_EQ(before.size(), 2u);
  Snapshot fragmented = TakeSnapshot();

  // Card writes, journal commits and card flushes (a kill after the last directory write leaves the new
  // clip listed: it must be whole then). A killed process loses nothing the file system was given, so
  // the journal's own fsyncs add no new state here; the power-cut replay covers what syncs protect.
  const std::vector<std::string> calls = {"pwrite", "rename", "fdatasync"};
  std::map<std::string, int> counts = CountCalls();
  std::map<int, Bytes> complete = Clips();
  ASSERT_EQ(complete.size(), 3u) << Err();
  ASSERT_EQ(complete[2], before[2]);
  ASSERT_GE(counts["pwrite"], 15 + 9 + 3) << "the moves, the new clip and three directory writes";
  ASSERT_GE(counts["rename"], 4) << "two moves journalled: a record and an update each at least";

  int kills = 0, resumed = 0, lost = 0, newClipWhole = 0;
  std::vector<std::string> faults;
  for (const std::string& call : calls) {
    for (int n = 1; n <= counts[call]; ++n) {
      std::string where = call + " #" + std::to_string(n);
      Restore(fragmented);
      int status = RunCommand(PreloadedWrite("VINTREL_KILL_AT=" + call + ":" + std::to_string(n)));
      if (status == 0) faults.push_back(where + ": not killed");
      else ++kills;
      ASSERT_EQ(Run("info"), 0) << where << ": " << Err();
      if (ErrHas("An interrupted compaction was completed and the clip at slot 0")) ++resumed;
      std::map<int, Bytes> after = Clips();
      for (int slot : {2, 3}) {
        if (after.count(slot) && after[slot] == before[slot]) continue;
        ++lost;
        faults.push_back(where + ": slot " + std::to_string(slot));
      }
      if (after.count(4) && after[4] != complete[4]) {
        ++lost;
        faults.push_back(where + ": the new clip is listed but not whole");
      }
      newClipWhole += after.count(4) ? 1 : 0;
      EXPECT_EQ(Journals(), 0) << where << ": a journal is left after the card was opened";
    }
  }
  std::printf("SIGKILL: %d kills (%d at card writes, %d at renames, %d at card flushes), %d resumed on opening, "
              "%d clips lost, new clip listed and whole after %d\n",
              kills, counts["pwrite"], counts["rename"], counts["fdatasync"], resumed, lost, newClipWhole);
  EXPECT_EQ(lost, 0) << ::testing::PrintToString(faults);
  int points = 0;
  for (const std::string& call : calls) points += counts[call];
  EXPECT_EQ(kills, points) << ::testing::PrintToString(faults);
  EXPECT_GT(resumed, 0);
  EXPECT_GT(newClipWhole, 0);
}

// Where the file system has no unnamed temporary files (FAT, exFAT; the library makes every O_TMPFILE
// open fail as there), a writer killed before its rename leaves its hidden temporary file behind; the
// next write into that folder removes it.
TEST_F(KilledCli, ATemporaryFileLeftByAKilledWriterGoesAtTheNextWriteIntoItsFolder) {
  ASSERT_EQ(Run("write-clip 1 '" + MakeDvClip("a.dv", 2) + "'"), 0) << Err();
  std::filesystem::create_directory(m_Folder.File("out"));
  auto entries = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.File("out"))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };
  EXPECT_NE(RunCommand(Preloaded("VINTREL_NO_TMPFILE=1 VINTREL_KILL_AT=rename:1", "card.img",
                                 "read-clip 1 " + Quoted("out/abort.dv"))),
            0);
  std::vector<std::string> left = entries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".abort.dv.vintrel-", 0), 0u) << left[0];
  EXPECT_EQ(std::filesystem::file_size(m_Folder.File("out/" + left[0])), 2u * 144000);

  EXPECT_EQ(RunCommand(Preloaded("VINTREL_NO_TMPFILE=1", "card.img", "thumbnail 1 " + Quoted("out/slot1.png"))), 0)
      << ReadWholeFile(m_Folder.File("card.img.err"));
  EXPECT_EQ(entries(), std::vector<std::string>({"slot1.png"}));
}

// A copy killed in the middle leaves a card that says so whenever it is opened, until a copy onto it
// completes.
TEST_F(KilledCli, ACopyCutOffIsNamedWhenItsTargetIsOpened) {
  ASSERT_EQ(Run("write-clip 1 '" + MakeDvClip("a.dv", 2) + "'"), 0) << Err();
  ASSERT_EQ(Run("make-image " + Quoted("twin.img") + " " + std::to_string(ClusterOffset(CARD_CLUSTERS) / 512) + "s"), 0)
      << Err();
  const std::string info = "--settings " + Quoted("cli.ini") + " --image " + Quoted("twin.img") + " info";
  EXPECT_NE(RunCommand(Preloaded("VINTREL_KILL_AT_OFFSET=" + std::to_string(ClusterOffset(0)), "card.img",
                                 "copy-card --to-image " + Quoted("twin.img") + " --yes")),
            0);
  for (int open = 0; open < 2; ++open) {
    ASSERT_EQ(RunBare(info), 0) << Err();
    EXPECT_TRUE(ErrHas("This memory card holds a copy that was cut off before it was complete")) << Err();
    EXPECT_TRUE(OutHas("\ncopy_incomplete 1\n")) << Out();
  }
  ASSERT_EQ(Run("copy-card --to-image " + Quoted("twin.img") + " --yes"), 0) << Err();
  ASSERT_EQ(RunBare(info), 0) << Err();
  EXPECT_FALSE(ErrHas("cut off")) << Err();
  EXPECT_FALSE(OutHas("copy_incomplete")) << Out();
  EXPECT_TRUE(OutHas("slot 1 length 3 start 0")) << Out();
}

// Two cards that are copies of each other (copy-card), edited alike, so of one size and with one
// directory, and the same compacting write on each. The move of slot 2 (clusters 3..13 onto 0..10) is cut off or held
// when it writes cluster 7: by then the journal says 6 clusters are copied and clusters 3..6 of the
// old place are overwritten, so only the journal can rebuild the clip.
class TwinCards : public KilledCli {
protected:
  void SetUp() override {
    KilledCli::SetUp();
    MakeFragmentedCard("twin.img");
    ASSERT_EQ(ReadImage(0, SECTOR_SIZE), ReadFileRange(m_Folder.File("twin.img"), 0, SECTOR_SIZE)) << "not alike";
  }
  // A command on image with the state folder state (another user's or root's is another folder).
  int RunOn(const std::string& image, const std::string& arguments, const std::string& state = "state") {
    return RunBare("--settings " + Quoted("cli.ini") + " --image " + Quoted(image) + " " + arguments, CLI_PROGRAM, state);
  }
  // Every clip of image is its file, read back from the card.
  void ExpectClips(const std::string& image, const std::vector<std::pair<int, std::string>>& clips) {
    for (const auto& [slot, file] : clips) {
      EXPECT_EQ(RunOn(image, "verify " + std::to_string(slot) + " " + Quoted(file)), 0)
          << image << " slot " << slot << ": " << Err();
    }
  }
  std::string KillAtClusterSeven() { return "VINTREL_KILL_AT_OFFSET=" + std::to_string(ClusterOffset(7)); }

  const std::string COMPLETED = "An interrupted compaction was completed and the clip at slot 02 was saved.";
  const std::string AT_RISK = "The clip at slot 02 may be damaged";
};

TEST_F(TwinCards, AMoveCutOffOnOneCardIsFinishedOnThatCardOnly) {
  EXPECT_NE(RunCommand(PreloadedWrite(KillAtClusterSeven())), 0);
  ASSERT_EQ(Journals(), 1);
  ASSERT_EQ(RunOn("twin.img", "info"), 0) << Err();
  EXPECT_FALSE(ErrHas(COMPLETED)) << Err();
  EXPECT_FALSE(ErrHas(AT_RISK)) << Err();
  EXPECT_FALSE(OutHas("at_risk")) << Out();
  ExpectClips("twin.img", {{2, "b.dv"}, {3, "c.dv"}});
  EXPECT_EQ(Journals(), 1) << "the other card's journal is kept for it";

  ASSERT_EQ(RunOn("card.img", "info"), 0) << Err();
  EXPECT_TRUE(ErrHas(COMPLETED)) << Err();
  EXPECT_EQ(Journals(), 0);
  ExpectClips("card.img", {{2, "b.dv"}, {3, "c.dv"}});
}

// The first program is held in the middle of its move while the second opens the twin and compacts
// it: the second never takes the first one's journal, and both cards end up whole.
TEST_F(TwinCards, AMoveRunningOnOneCardIsNeverTakenByAProgramOnTheOther) {
  pid_t first = StartShell(PreloadedWrite("VINTREL_PAUSE_AT_OFFSET=" + std::to_string(ClusterOffset(7)) +
                                          ":3000 VINTREL_PAUSED_FLAG=" + Quoted("paused")));
  ASSERT_GT(first, 0);
  for (int i = 0; i < 200 && !std::filesystem::exists(m_Folder.File("paused")); ++i) ::usleep(50000);
  ASSERT_TRUE(std::filesystem::exists(m_Folder.File("paused")));
  EXPECT_EQ(Journals(), 1);
  EXPECT_EQ(RunCommand(PreloadedWrite("", "twin.img")), 0) << ReadWholeFile(m_Folder.File("twin.img.err"));
  EXPECT_EQ(ReadWholeFile(m_Folder.File("twin.img.err")).find(COMPLETED), std::string::npos);
  EXPECT_EQ(WaitForExit(first), 0) << ReadWholeFile(m_Folder.File("card.img.err"));
  EXPECT_EQ(ReadWholeFile(m_Folder.File("card.img.err")).find(COMPLETED), std::string::npos);
  EXPECT_EQ(Journals(), 0);
  for (const char* image : {"card.img", "twin.img"}) ExpectClips(image, {{2, "b.dv"}, {3, "c.dv"}, {4, "d.dv"}});
}

// Opened where the journal is not (another user's state folder, as root's or another computer's
// would be): the card names the clip at risk and changes nothing, and its own user's next open still
// finishes the move. Without the journal at all, the clip stays named until it is deleted.
TEST_F(TwinCards, AKilledMoveOpenedWithoutItsJournalNamesTheClipAtRisk) {
  Snapshot fragmented = TakeSnapshot();
  EXPECT_NE(RunCommand(PreloadedWrite(KillAtClusterSeven())), 0);
  ASSERT_EQ(RunOn("card.img", "info", "other-user"), 0) << Err();
  EXPECT_TRUE(ErrHas(AT_RISK)) << Err();
  EXPECT_TRUE(OutHas("\nat_risk 2\n")) << Out();
  ASSERT_EQ(RunOn("card.img", "info --json", "other-user"), 0) << Err();
  EXPECT_TRUE(OutHas(",\"at_risk\":2,")) << Out();
  EXPECT_EQ(RunOn("card.img", "verify 2 " + Quoted("b.dv"), "other-user"), 1) << "slot 2 is damaged until it is finished";
  ASSERT_EQ(RunOn("card.img", "info"), 0) << Err();
  EXPECT_TRUE(ErrHas(COMPLETED)) << Err();
  ExpectClips("card.img", {{2, "b.dv"}, {3, "c.dv"}});

  // The same cut with the journal lost.
  Restore(fragmented);
  EXPECT_NE(RunCommand(PreloadedWrite(KillAtClusterSeven())), 0);
  std::filesystem::remove_all(m_Folder.File("state"));
  for (int open = 0; open < 2; ++open) {
    ASSERT_EQ(RunOn("card.img", "info"), 0) << Err();
    EXPECT_TRUE(ErrHas(AT_RISK)) << Err();
    EXPECT_TRUE(OutHas("\nat_risk 2\n")) << Out();
  }
  ASSERT_EQ(RunOn("card.img", "delete 2 --yes"), 0) << Err();
  ASSERT_EQ(RunOn("card.img", "info"), 0) << Err();
  EXPECT_FALSE(ErrHas(AT_RISK)) << Err();
  EXPECT_FALSE(OutHas("at_risk")) << Out();
  EXPECT_TRUE(OutHas("slot 2 length 0 ")) << Out();
  ExpectClips("card.img", {{3, "c.dv"}});
}
}  // namespace
