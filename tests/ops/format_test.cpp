// Formatting the current card: the question, what is written (and what is not), and the failures.
#include "discovery_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/Crc32.h"
#include "ops/CardDiscovery.h"
#include "support/CFakeCapacityDevice.h"
#include "support/CWrappingDevice.h"
#include "support/TempDir.h"
#include "video/DvFrame.h"
#include "video/StoredResources.h"

namespace {
// Checks formatting through OnFormat, from the question to the messages and the bytes left in the
// card's image file. SetUpCardWithClip gives most tests a card with a clip and a clock record,
// whose survival or loss shows what a format touched. The host's queued answers steer the
// question, and its recorded messages show how the format ended. Faults come from devices wrapped
// around the image when a drive is opened, so a test must set m_Wrap or m_FailWrites before the
// discovery that opens the card.
constexpr int FORMAT_QUESTION = 10031;
constexpr int FORMAT_DONE = 10030;
constexpr int WRITE_ERROR = 10016;
constexpr int SMALLER_CARD = 10224;

// The CRC-32 of a whole file, read in pieces.
std::uint32_t FileCrc(const std::string& path) {
  std::uint32_t crc = 0;
  for (std::uint64_t at = 0;; at += 1u << 20) {
    std::string piece = ReadFileRange(path, at, 1u << 20);
    // The loop's only way out. Each piece continues from the crc so far, so the result equals one
    // pass over the file; with 2.5 MiB, the pieces at 0, 1 and 2 MiB count and the step at 3 MiB
    // returns.
    if (at >= std::filesystem::file_size(path)) return crc;
    crc = Crc32(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), crc);
  }
}

class FormatTest : public DiscoveryTest {
protected:
  // Drive 1 with a formatted card holding a clip in slot 2 and a clock record at 0:15:37.
  void SetUpCardWithClip() {
    m_Path = AddCard(1, 40);
    DiscoverCards(m_Session, false);
    CDisk& disk = m_Session.m_Disk;
    disk.Format();
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0x5C);
    // Clusters 3 to 7 are the five that slot 2 lists below. The fill byte lets a test see whether
    // a format touched old clip data.
    for (int cluster = 3; cluster < 8; ++cluster) ASSERT_TRUE(disk.WriteCluster(cluster, buffer.data()));
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, 0x3E);
    ASSERT_TRUE(disk.WriteClockRecord(0, 15, 37, record.data()));
    disk.m_Slots[2] = {5, 3, 1, {}};
    ASSERT_TRUE(disk.WriteFAT());
    SelectCard(m_Session);
    ASSERT_EQ(disk.m_Slots[2].length, 5);
    // Drops what the set-up itself logged, so the tests can compare the whole message list.
    ClearHost();
  }
  std::string m_Path;
};
}  // namespace

// Counterfeit cards that claim 849 MB: formatting finds them before it writes the directory, names what they
// really hold, and leaves every byte of the card as it was.
TEST_F(FormatTest, ACardThatHoldsLessThanItClaimsIsNotFormattedAndKeepsWhatItHeld) {
  struct Case {
    const char* why;
    std::function<std::unique_ptr<IBlockDevice>(std::unique_ptr<IBlockDevice>)> fake;
    const char* holds;
  };
  const std::vector<Case> cases = {
      {"writes past 512 MiB land at the start",
       [](std::unique_ptr<IBlockDevice> card) { return std::make_unique<CWrappingDevice>(std::move(card), ONE_GIB / 2); },
       "reports 849 MB but really holds only about 512 MB"},
      {"writes past 600 MiB are lost",
       [](std::unique_ptr<IBlockDevice> card) { return std::make_unique<CFakeCapacityDevice>(std::move(card), 600u << 20); },
       "reports 849 MB but really holds only about 600 MB"},
      {"writes past the clock area are lost",
       [](std::unique_ptr<IBlockDevice> card) {
         // The limit lies one cluster below the data area, so not even the blank frame's place,
         // cluster -1, is real.
         return std::make_unique<CFakeCapacityDevice>(std::move(card), DATA_AREA_OFFSET - CLUSTER_SIZE);
       },
       "really holds only about 84"},  // 843.75 MB, named to within 1 MB
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    // Set before the set-up, because the wrapper goes on when discovery opens the drive.
    m_Wrap = item.fake;
    SetUpCardWithClip();
    // Taken after the set-up has written through the fake device, so lost or wrapped set-up writes
    // are already part of the state to be kept.
    std::uint32_t before = FileCrc(m_Path);
    m_Host.m_Answers.push_back(ID_YES);
    OnFormat(m_Session);
    EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{FORMAT_QUESTION, SMALLER_CARD}));
    EXPECT_NE(m_Host.m_MessageTexts.back().find(item.holds), std::string::npos) << m_Host.m_MessageTexts.back();
    EXPECT_EQ(FileCrc(m_Path), before) << "the card was changed";
    // The table in memory must keep the clip too, not just the card.
    EXPECT_EQ(m_Session.m_Disk.m_Slots[2].length, 5);
    m_Wrap = nullptr;
  }
}

TEST_F(FormatTest, YesWritesTheEmptyDirectoryAndTheBlankFrameOnly) {
  SetUpCardWithClip();
  std::string clockBefore = ReadFileRange(m_Path, ClockRecordOffset(0, 15, 37), CLOCK_RECORD_SIZE);
  m_Host.m_Answers.push_back(ID_YES);
  OnFormat(m_Session);
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{FORMAT_QUESTION, FORMAT_DONE}));
  // The slot list is refilled before the completion message.
  auto filled = std::find(m_Host.m_Calls.begin(), m_Host.m_Calls.end(), "thumbnail 8");
  auto done = std::find(m_Host.m_Calls.begin(), m_Host.m_Calls.end(), "message 10030");
  // A missing refill fails here as well, since the search then yields end(), which is not before
  // anything.
  EXPECT_LT(filled, done);

  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  ASSERT_EQ(blank.size(), FRAME_SIZE);
  EXPECT_EQ(ReadFileRange(m_Path, ClusterOffset(-1), FRAME_SIZE),
            std::string(reinterpret_cast<const char*>(blank.data()), blank.size()));
  // Formatting empties the directory only; the old clip's frames stay in their clusters, though no
  // slot lists them any more.
  EXPECT_EQ(ReadFileRange(m_Path, ClusterOffset(3), CLUSTER_SIZE * 5), std::string(CLUSTER_SIZE * 5, '\x5C'));
  EXPECT_EQ(ReadFileRange(m_Path, ClockRecordOffset(0, 15, 37), CLOCK_RECORD_SIZE), clockBefore);

  CDisk& disk = m_Session.m_Disk;
  // Read back from the card, so the checks below see the directory that was written and not the
  // table in memory.
  ASSERT_TRUE(disk.ReadFAT());
  for (const SlotInfo& slot : disk.m_Slots) EXPECT_EQ(slot.length, 0);
  EXPECT_EQ(disk.m_FreeClusters, disk.m_TotalClusters);
}

TEST_F(FormatTest, AnyAnswerButYesChangesNothing) {
  SetUpCardWithClip();
  // The first sector holds the directory, which a format would replace.
  std::string before = ReadFileRange(m_Path, 0, SECTOR_SIZE);
  for (int answer : {ID_NO, ID_CANCEL}) {
    m_Host.m_Answers.push_back(answer);
    OnFormat(m_Session);
  }
  OnFormat(m_Session);  // no answer queued: the default, No
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{FORMAT_QUESTION, FORMAT_QUESTION, FORMAT_QUESTION}));
  EXPECT_EQ(ReadFileRange(m_Path, 0, SECTOR_SIZE), before);
  EXPECT_EQ(m_Session.m_Disk.m_Slots[2].length, 5);
}

TEST_F(FormatTest, WithoutAUsableCardNothingIsAsked) {
  DiscoverCards(m_Session, false);  // no card at all
  OnFormat(m_Session);
  AddCard(1, 0);                    // too small for the layout
  DiscoverCards(m_Session, true);
  ASSERT_TRUE(m_Session.m_Disk.m_Open);
  // Yes is waiting, so a question asked by mistake would lead on to a format and leave messages
  // behind.
  m_Host.m_Answers.push_back(ID_YES);
  OnFormat(m_Session);
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

TEST_F(FormatTest, FailedWritesShowOneErrorAndRediscover) {
  struct Case {
    const char* reason;
    // Given the byte offset of each write; true makes that write fail.
    std::function<bool(std::uint64_t)> fail;
    bool directoryEmptyAfter;
  };
  const Case cases[] = {
      {"write-protected card", [](std::uint64_t) { return true; }, false},
      {"blank frame write fails", [](std::uint64_t offset) { return offset == ClusterOffset(-1); }, true},
  };
  for (const Case& test : cases) {
    // The set-up needs a device that accepts writes, so the previous case's fault is removed
    // first.
    m_FailWrites = nullptr;
    SetUpCardWithClip();
    m_FailWrites = test.fail;
    DiscoverCards(m_Session, true);  // reopen through the failing device
    ClearHost();
    m_Host.m_Answers.push_back(ID_YES);
    OnFormat(m_Session);
    EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{FORMAT_QUESTION, WRITE_ERROR})) << test.reason;
    EXPECT_TRUE(m_Host.Called("card-list 1 0")) << test.reason;
    // The reread shows the card's real state, not the empty table in memory.
    EXPECT_TRUE(m_Session.IsCardReady()) << test.reason;
    // With every write refused the old directory survives and slot 2 still has 5 clusters. When
    // only the blank frame fails, the empty directory is already on the card, so slot 2 reads 0.
    EXPECT_EQ(m_Session.m_Disk.m_Slots[2].length, test.directoryEmptyAfter ? 0 : 5) << test.reason;
  }
}
