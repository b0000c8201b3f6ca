// Abort during "Create clock" on a card whose whole clock area holds a known pattern: what was written
// must be exactly the run's first records, everything else must keep its old bytes, and the card's
// preview must not be refreshed. The card lives in memory with the pattern as its background, so the
// 43200 old records cost neither disk nor memory; ClockTransferTest aborts on an image file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/ByteOrder.h"
#include "card/CardLayout.h"
#include "ops/CServices.h"
#include "ops/ClockRecordSource.h"
#include "ops/ClockTransfer.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/HandPictures.h"
#include "support/TestFiles.h"

namespace {
constexpr int ABORT_AFTER = 100;  // records written before Abort acts

// Each old record names its own number, so a record written to the wrong place shows as well.
void FillOldRecord(int k, std::uint8_t* record) {
  std::memset(record, 0xA5 ^ (k & 0x7F), CLOCK_RECORD_SIZE);
  WriteLittle32(record, static_cast<std::uint32_t>(k));
}

// The card's bytes before any write: the old records in the clock area, zeros elsewhere.
void OldCardBytes(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) {
  const std::uint64_t area = ClockRecordOffset(0, 0, 0);
  const std::uint64_t areaEnd = area + static_cast<std::uint64_t>(CLOCK_RECORD_COUNT) * CLOCK_RECORD_SIZE;
  std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
  for (std::size_t done = 0; done < size;) {
    std::uint64_t at = offset + done;
    std::size_t part = size - done;
    if (at < area || at >= areaEnd) {
      part = static_cast<std::size_t>(std::min<std::uint64_t>(part, at < area ? area - at : part));
      std::memset(bytes + done, 0, part);
    } else {
      int k = static_cast<int>((at - area) / CLOCK_RECORD_SIZE);
      std::size_t inRecord = static_cast<std::size_t>((at - area) % CLOCK_RECORD_SIZE);
      part = std::min(part, CLOCK_RECORD_SIZE - inRecord);
      FillOldRecord(k, record.data());
      std::memcpy(bytes + done, record.data() + inRecord, part);
    }
    done += part;
  }
}

// Keeps the last clock preview shown, to tell the run's own previews from the card's.
class CPreviewHost : public CScriptedHost {
public:
  void ShowClockPreview(const CPicture* picture) override {
    CScriptedHost::ShowClockPreview(picture);
    ++m_PreviewCount;
    if (picture != nullptr) m_LastPreview = CPicture(*picture, 0, 0, picture->GetWidth(), picture->GetHeight());
  }
  int m_PreviewCount = 0;
  CPicture m_LastPreview;
};

bool SamePictures(const CPicture& a, const CPicture& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         std::memcmp(a.GetBits(), b.GetBits(), 4u * a.GetWidth() * a.GetHeight()) == 0;
}

class ClockAbortTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(m_Card.Share(), 0), OPEN_OK);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.IsCardReady());
    m_Inputs.pictures[HOUR_PICTURE] = MakeHand(60, 3, 0x000000C0u);
    m_Inputs.pictures[MINUTE_PICTURE] = MakeHand(90, 2, 0x0000C000u);
    m_Inputs.pictures[SECOND_PICTURE] = MakeHand(110, 1, 0x00C00000u);
    m_Inputs.centreX = 360;
    m_Inputs.centreY = 288;
  }

  // Records 0 .. count - 1 get their old pattern back, written beside the card's own device.
  void FillOldRecords(int count) {
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
    std::size_t moved = 0;
    int error = 0;
    for (int k = 0; k < count; ++k) {
      FillOldRecord(k, record.data());
      ASSERT_TRUE(m_Card.Seek(ClockRecordOffset(0, 0, 0) + static_cast<std::uint64_t>(k) * CLOCK_RECORD_SIZE));
      ASSERT_TRUE(m_Card.Write(record.data(), record.size(), moved, error));
    }
  }

  // The first index of a record past the new ones that lost its old bytes, or -1. Only records the
  // card stored bytes of can differ from the background.
  int FirstChangedOldRecord() {
    const std::uint64_t area = ClockRecordOffset(0, 0, 0);
    std::vector<std::uint8_t> actual(CLOCK_RECORD_SIZE), expected(CLOCK_RECORD_SIZE);
    std::size_t moved = 0;
    int error = 0;
    for (int k = ABORT_AFTER; k < CLOCK_RECORD_COUNT; ++k) {
      std::uint64_t written = m_Card.FirstWrittenAt(area + static_cast<std::uint64_t>(k) * CLOCK_RECORD_SIZE);
      k = std::max(k, static_cast<int>(std::min<std::uint64_t>((written - area) / CLOCK_RECORD_SIZE, CLOCK_RECORD_COUNT)));
      if (k >= CLOCK_RECORD_COUNT) break;
      FillOldRecord(k, expected.data());
      if (!m_Card.Seek(area + static_cast<std::uint64_t>(k) * CLOCK_RECORD_SIZE) ||
          !m_Card.Read(actual.data(), actual.size(), moved, error) || actual != expected)
        return k;
    }
    return -1;
  }

  ClockRun Run() const { return MakeClockRun(m_Inputs); }

  CMemoryDevice m_Card{ONE_GIB, true, OldCardBytes};
  CPreviewHost m_Host;
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  CCardSession m_Session{m_Host, nullptr, m_Services};
  ClockInputs m_Inputs;
};
}  // namespace

// Both ways of making records: the workers have rendered ahead when Abort comes, and none of that
// may reach the card.
TEST_F(ClockAbortTest, AbortAfterHundredRecordsKeepsEveryLaterRecord) {
  struct Case {
    int threads;
    const char* why;
  };
  const Case cases[] = {{1, "the single-threaded loop"}, {4, "workers rendering ahead"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FillOldRecords(ABORT_AFTER);  // the previous case's new records
    m_Host.m_Messages.clear();
    m_Host.m_Pumps = 0;
    m_Host.m_PreviewCount = 0;
    m_Host.m_Answers = {ID_YES};
    m_Host.m_AbortAfterPumps = ABORT_AFTER;
    m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
    m_Inputs.threads = c.threads;

    CreateClock(m_Session, m_Inputs);

    EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{10047, 10038}));
    EXPECT_FALSE(m_Session.m_Busy);
    CSerialClockSource reference(Run(), ABORT_AFTER);
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
    const std::uint8_t* expected = nullptr;
    const CPicture* preview = nullptr;
    CPicture lastPreview;
    for (int k = 0; k < ABORT_AFTER; ++k) {
      ASSERT_TRUE(reference.Next(expected, preview));
      if (preview != nullptr) lastPreview = CPicture(*preview, 0, 0, preview->GetWidth(), preview->GetHeight());
      ASSERT_TRUE(m_Session.m_Disk.ReadClockRecord(k / 3600, k / 60 % 60, k % 60, record.data()));
      ASSERT_EQ(std::memcmp(record.data(), expected, CLOCK_RECORD_SIZE), 0) << "record " << k;
    }
    EXPECT_EQ(FirstChangedOldRecord(), -1);
    // The run's previews after records 1, 9, ..., 97, the last of them still showing: no refresh
    // from the card (which would show 0:15:37, a record the run never reached).
    EXPECT_EQ(m_Host.m_PreviewCount, 13);
    EXPECT_TRUE(SamePictures(m_Host.m_LastPreview, lastPreview));
  }
}
