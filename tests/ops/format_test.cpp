// Formatting the current card: the question, what is written (and what is not), and the failures.
#include "discovery_fixture.h"

#include <algorithm>
#include <cstring>

#include "ops/CardDiscovery.h"
#include "support/TempDir.h"
#include "video/DvFrame.h"
#include "video/StoredResources.h"

namespace {
// Runs OnFormat against a card image and checks the messages shown, the bytes on the image and the
// slot table. SetUpCardWithClip prepares a formatted card with one clip and one clock record. The
// tests then queue answers in m_Host.m_Answers and compare m_Host.m_Messages with the exact
// sequence expected. An answer must be queued before the call, since an empty queue counts as No.
constexpr int FORMAT_QUESTION = 10031;
constexpr int FORMAT_DONE = 10030;
constexpr int WRITE_ERROR = 10016;

class FormatTest : public DiscoveryTest {
protected:
  // Drive 1 with a formatted card holding a clip in slot 2 and a clock record at 0:15:37.
  void SetUpCardWithClip() {
    m_Path = AddCard(1, 40);
    DiscoverCards(m_Session, false);
    CDisk& disk = m_Session.m_Disk;
    disk.Format();
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0x5C);
    // Clusters 3 to 7 are the five of the clip in slot 2; the 0x5C fill lets a test see whether
    // formatting touched them.
    for (int cluster = 3; cluster < 8; ++cluster) ASSERT_TRUE(disk.WriteCluster(cluster, buffer.data()));
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, 0x3E);
    ASSERT_TRUE(disk.WriteClockRecord(0, 15, 37, record.data()));
    disk.m_Slots[2] = {5, 3, 1, {}};
    ASSERT_TRUE(disk.WriteFAT());
    SelectCard(m_Session);
    ASSERT_EQ(disk.m_Slots[2].length, 5);
    ClearHost();
  }
  std::string m_Path;
};
}  // namespace

TEST_F(FormatTest, YesWritesTheEmptyDirectoryAndTheBlankFrameOnly) {
  SetUpCardWithClip();
  std::string clockBefore = ReadFileRange(m_Path, ClockRecordOffset(0, 15, 37), CLOCK_RECORD_SIZE);
  m_Host.m_Answers.push_back(ID_YES);
  OnFormat(m_Session);
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{FORMAT_QUESTION, FORMAT_DONE}));
  // The slot list is refilled before the completion message.
  auto filled = std::find(m_Host.m_Calls.begin(), m_Host.m_Calls.end(), "thumbnail 8");
  auto done = std::find(m_Host.m_Calls.begin(), m_Host.m_Calls.end(), "message 10030");
  // If the thumbnail call is missing, filled is the end iterator and cannot be less than done, so
  // this also proves the call was made.
  EXPECT_LT(filled, done);

  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  ASSERT_EQ(blank.size(), FRAME_SIZE);
  EXPECT_EQ(ReadFileRange(m_Path, ClusterOffset(-1), FRAME_SIZE),
            std::string(reinterpret_cast<const char*>(blank.data()), blank.size()));
  EXPECT_EQ(ReadFileRange(m_Path, ClusterOffset(3), CLUSTER_SIZE * 5), std::string(CLUSTER_SIZE * 5, '\x5C'));
  EXPECT_EQ(ReadFileRange(m_Path, ClockRecordOffset(0, 15, 37), CLOCK_RECORD_SIZE), clockBefore);

  CDisk& disk = m_Session.m_Disk;
  // Reloads the table from the card, so the zero lengths below come from the directory on it and
  // not from memory.
  ASSERT_TRUE(disk.ReadFAT());
  for (const SlotInfo& slot : disk.m_Slots) EXPECT_EQ(slot.length, 0);
  EXPECT_EQ(disk.m_FreeClusters, disk.m_TotalClusters);
}

TEST_F(FormatTest, AnyAnswerButYesChangesNothing) {
  SetUpCardWithClip();
  // The first sector holds the directory, so equal bytes mean the clip is still listed on the
  // card.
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
  // With Yes queued, a question asked by mistake would go on to format and show up in the
  // messages.
  m_Host.m_Answers.push_back(ID_YES);
  OnFormat(m_Session);
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

TEST_F(FormatTest, FailedWritesShowOneErrorAndRediscover) {
  struct Case {
    const char* reason;
    std::function<bool(std::uint64_t)> fail;
    // Tells how far the format got: when every write fails slot 2 keeps length 5, but when only
    // the blank frame fails the directory is already written and the length is 0.
    bool directoryEmptyAfter;
  };
  const Case cases[] = {
      {"write-protected card", [](std::uint64_t) { return true; }, false},
      {"blank frame write fails", [](std::uint64_t offset) { return offset == ClusterOffset(-1); }, true},
  };
  for (const Case& test : cases) {
    // The previous case's failure must be lifted first, or the setup's own writes would fail.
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
    EXPECT_EQ(m_Session.m_Disk.m_Slots[2].length, test.directoryEmptyAfter ? 0 : 5) << test.reason;
  }
}
