// Reading back what was written: a counterfeit card that keeps only its first part is caught, through
// the system's cache, and a slot's clip is compared with a clip file frame by frame.
#include "clip_fixture.h"
#include "ops/CWriteLedger.h"
#include "ops/ClipWriting.h"
#include "ops/WriteVerification.h"
#include "support/CFakeCapacityDevice.h"

namespace {
constexpr int CLUSTER_DIFFERS_TEXT = 10141;
constexpr int CLOCK_RECORD_DIFFERS_TEXT = 10143;
constexpr int VERIFIED_TEXT = 10145;
constexpr int FRAME_COUNT_DIFFERS_TEXT = 10146;
constexpr int SLOT_MATCHES_TEXT = 10147;
constexpr std::int32_t CARD_CLUSTERS = 40;

class WriteVerification : public ClipCardTest {
protected:
  // A 40-cluster card whose medium really holds only the bytes below realBytes, behind a ledger.
  void OpenFakeCard(std::uint64_t realBytes) {
    std::string image = m_Dir.File("fake.img");
    ASSERT_TRUE(CreateSparseImage(image, ClusterOffset(CARD_CLUSTERS)));
    // The test and the device share the ledger: the device records writes in it and VerifyWrites
    // reads it. Each card gets a new one, so no row checks the writes of an earlier row.
    m_Ledger = std::make_shared<CWriteLedger>();
    auto fake = std::make_unique<CFakeCapacityDevice>(OpenImageDevice(image), realBytes);
    // The ledger sits outside the fake device and so records what the program asked to write, even
    // where the medium drops it.
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(std::make_unique<CLedgerDevice>(std::move(fake), m_Ledger), 0), OPEN_OK);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  }
  std::shared_ptr<CWriteLedger> m_Ledger;
};

TEST_F(WriteVerification, ACardThatDropsWritesPastItsRealEndIsCaught) {
  struct Case {
    const char* why;
    std::uint64_t realBytes;
    std::function<void()> write;
    int expected;
    std::string told;  // part of the message
  };
  auto writeClip = [this] {
    // 29 frames and the title frame make 30 clusters. With the real end at ClusterOffset(17),
    // clusters 0 to 16 are kept and 17 is the first to differ, as the message must say.
    OpenClip("clip.dv", 29);  // clusters 0..29
    m_Host.m_SelectedSlot = 1;
    OnWriteClip(m_Session);
    EXPECT_EQ(m_Host.m_Messages.back(), 10039) << "the write itself sees nothing wrong";
  };
  auto writeLastRecord = [this] {
    // The real end in this row is the start of this very record, so the record is the first thing
    // lost.
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE, 0x5A);
    ASSERT_TRUE(m_Session.m_Disk.WriteClockRecord(11, 59, 59, record.data()));
  };
  const std::vector<Case> cases = {
      {"the whole card is real", ClusterOffset(CARD_CLUSTERS), writeClip, VERIFIED_TEXT, "returned what was written"},
      {"the card ends inside the clip", ClusterOffset(17), writeClip, CLUSTER_DIFFERS_TEXT, "at cluster 17:"},
      {"the card ends inside the clock area", ClockRecordOffset(11, 59, 59), writeLastRecord,
       CLOCK_RECORD_DIFFERS_TEXT, "at clock record 11:59:59:"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    ResetHost();
    OpenFakeCard(item.realBytes);
    item.write();
    // Drops the write's own success message, so exactly one message, that of the verification, may
    // follow.
    m_Host.m_Messages.clear();
    m_Host.m_MessageTexts.clear();
    EXPECT_EQ(VerifyWrites(m_Session, *m_Ledger), item.expected == VERIFIED_TEXT);
    ASSERT_EQ(m_Host.m_Messages, std::vector<int>({item.expected}));
    EXPECT_NE(m_Host.m_MessageTexts[0].find(item.told), std::string::npos) << m_Host.m_MessageTexts[0];
    // The next row creates its card under the same image name, so this one is closed first.
    m_Session.m_Disk.Close();
  }
}

TEST_F(WriteVerification, ASlotIsComparedWithAClipFileFrameByFrame) {
  OpenCard(CARD_CLUSTERS);
  OpenClip("clip.dv", 9);
  m_Host.m_SelectedSlot = 3;
  OnWriteClip(m_Session);  // clusters 0..9
  CDvSource same(m_Session.Files());
  ASSERT_EQ(same.Open(m_Session.m_ClipPath, true), 0);
  ResetHost();
  EXPECT_TRUE(VerifySlot(m_Session, 3, same));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({SLOT_MATCHES_TEXT}));

  CDvSource shorter(m_Session.Files());
  ASSERT_EQ(shorter.Open(MakeClipFile("short.dv", 8), true), 0);
  ResetHost();
  EXPECT_FALSE(VerifySlot(m_Session, 3, shorter));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({FRAME_COUNT_DIFFERS_TEXT}));
  EXPECT_EQ(m_Host.m_MessageTexts[0], "The clip at slot 03 has 9 frames, the file 8.");

  WriteMarkedCluster(7, FILE_FRAME_MARK | 99);  // frame 5 of the clip
  ResetHost();
  EXPECT_FALSE(VerifySlot(m_Session, 3, same));
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({CLUSTER_DIFFERS_TEXT}));
  EXPECT_NE(m_Host.m_MessageTexts[0].find("at cluster 7:"), std::string::npos);
}

// A write whose check failed: the written clip, and a clip the difference lies in, leave the directory.
TEST_F(WriteVerification, ClipsTheCardDidNotKeepLeaveTheDirectory) {
  OpenFakeCard(ClusterOffset(17));
  m_Session.m_Disk.m_Slots[2] = {5, 30, 0, {}};  // past the real end as well, but not written now
  m_Session.m_Disk.UpdateFree();
  OpenClip("clip.dv", 9);  // clusters 0..9: all kept
  m_Host.m_SelectedSlot = 1;
  OnWriteClip(m_Session);
  OpenClip("other.dv", 9);  // clusters 10..19: 17 and on are lost
  m_Host.m_SelectedSlot = 3;
  OnWriteClip(m_Session);
  ResetHost();
  std::uint64_t differsAt = 0;
  ASSERT_FALSE(VerifyWrites(m_Session, *m_Ledger, &differsAt));
  EXPECT_EQ(differsAt, ClusterOffset(17));
  RemoveUnverifiedClips(m_Session, 3, differsAt);
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({CLUSTER_DIFFERS_TEXT, 10225}));
  EXPECT_EQ(m_Host.m_MessageTexts.back(),
            "The clip at slot 03 was taken off the card's directory: the card did not return what was written.");
  std::vector<SlotInfo> slots = CardSlots();
  EXPECT_EQ(slots[3].length, 0);
  EXPECT_EQ(slots[1].length, 10);
  EXPECT_EQ(slots[2].length, 5) << "not written, not checked";

  // The difference in a clip that was moved rather than written: it leaves too.
  ResetHost();
  RemoveUnverifiedClips(m_Session, 3, ClusterOffset(31) + 100);
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>({10225}));
  EXPECT_EQ(CardSlots()[2].length, 0);
}
}  // namespace
