// Abort during "Create clock" on a card whose whole clock area holds a known pattern: what was written
// must be exactly the run's first records, everything else must keep its old bytes, and the card's
// preview must not be refreshed.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/ByteOrder.h"
#include "card/CardLayout.h"
#include "ops/ClockRecordSource.h"
#include "ops/ClockTransfer.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/HandPictures.h"
#include "support/TempDir.h"

namespace {
constexpr int ABORT_AFTER = 100;          // records written before Abort acts
constexpr int RECORDS_PER_TRANSFER = 1000;  // 20 MB of the image per read or write

// Each old record names its own number, so a record written to the wrong place shows as well.
void FillOldRecord(int k, std::uint8_t* record) {
  std::memset(record, 0xA5 ^ (k & 0x7F), CLOCK_RECORD_SIZE);
  WriteLittle32(record, static_cast<std::uint32_t>(k));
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
    ASSERT_TRUE(CreateSparseImage(m_Image, ONE_GIB));
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(OpenImageDevice(m_Image), 0), OPEN_OK);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.IsCardReady());
    m_File = ::open(m_Image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(m_File, 0);
    FillOldRecords(CLOCK_RECORD_COUNT);
    m_Inputs.pictures[HOUR_PICTURE] = MakeHand(60, 3, 0x000000C0u);
    m_Inputs.pictures[MINUTE_PICTURE] = MakeHand(90, 2, 0x0000C000u);
    m_Inputs.pictures[SECOND_PICTURE] = MakeHand(110, 1, 0x00C00000u);
    m_Inputs.centreX = 360;
    m_Inputs.centreY = 288;
  }
  void TearDown() override {
    if (m_File >= 0) ::close(m_File);
  }

  // Records 0 .. count - 1 get their old pattern, written to the image beside the card's own handle.
  void FillOldRecords(int count) {
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(RECORDS_PER_TRANSFER) * CLOCK_RECORD_SIZE);
    for (int first = 0; first < count; first += RECORDS_PER_TRANSFER) {
      int records = std::min(RECORDS_PER_TRANSFER, count - first);
      for (int i = 0; i < records; ++i) FillOldRecord(first + i, &chunk[static_cast<std::size_t>(i) * CLOCK_RECORD_SIZE]);
      std::size_t bytes = static_cast<std::size_t>(records) * CLOCK_RECORD_SIZE;
      ASSERT_EQ(::pwrite(m_File, chunk.data(), bytes, static_cast<off_t>(ClockRecordOffset(0, 0, 0) +
                                                                         static_cast<std::uint64_t>(first) * CLOCK_RECORD_SIZE)),
                static_cast<ssize_t>(bytes));
    }
  }

  // The first index of a record past the new ones that lost its old bytes, or -1.
  int FirstChangedOldRecord() {
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(RECORDS_PER_TRANSFER) * CLOCK_RECORD_SIZE);
    std::vector<std::uint8_t> expected(CLOCK_RECORD_SIZE);
    for (int first = ABORT_AFTER; first < CLOCK_RECORD_COUNT; first += RECORDS_PER_TRANSFER) {
      int records = std::min(RECORDS_PER_TRANSFER, CLOCK_RECORD_COUNT - first);
      std::size_t bytes = static_cast<std::size_t>(records) * CLOCK_RECORD_SIZE;
      off_t offset = static_cast<off_t>(ClockRecordOffset(0, 0, 0) + static_cast<std::uint64_t>(first) * CLOCK_RECORD_SIZE);
      if (::pread(m_File, chunk.data(), bytes, offset) != static_cast<ssize_t>(bytes)) return first;
      for (int i = 0; i < records; ++i) {
        FillOldRecord(first + i, expected.data());
        if (std::memcmp(&chunk[static_cast<std::size_t>(i) * CLOCK_RECORD_SIZE], expected.data(), CLOCK_RECORD_SIZE) != 0)
          return first + i;
      }
    }
    return -1;
  }

  ClockRun Run() const {
    ClockRun run;
    run.hourHand = &m_Inputs.pictures[HOUR_PICTURE];
    run.minuteHand = &m_Inputs.pictures[MINUTE_PICTURE];
    run.secondHand = &m_Inputs.pictures[SECOND_PICTURE];
    run.centreX = m_Inputs.centreX;
    run.centreY = m_Inputs.centreY;
    run.options = m_Inputs.options;
    return run;
  }

  CTempDir m_Dir;
  std::string m_Image = m_Dir.File("card.img");
  int m_File = -1;
  CPreviewHost m_Host;
  CCardSession m_Session{m_Host, nullptr};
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
