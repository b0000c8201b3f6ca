/*
 * Runs the clock transfers against a card kept in a sparse image file and checks the card's bytes,
 * the messages and the scripted host's call log. The fixture puts a device that can be told to
 * fail between the disk and the image; queued answers and file names stand in for the user, and a
 * pump count triggers Abort. Other tests leave the card's contents aside: they pull records one by
 * one from the threaded source and compare them with the serial source or with a plain reference
 * loop. The last test compares two ways of making a preview with halving a picture twice.
 */
#include "ops/ClockTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "card/CardLayout.h"
#include "clock/ClockRendererReference.h"
#include "codec/CClockEncoder.h"
#include "codec/ClockDecoder.h"
#include "codec/ClockEncoderReference.h"
#include "ops/CServices.h"
#include "ops/ClockRecordSource.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/HandPictures.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {
constexpr int RECORD = CLOCK_RECORD_SIZE;

// Keeps a copy of every clock preview shown.
class CPreviewHost : public CScriptedHost {
public:
  // Copies the pixels, since the picture belongs to the caller and may be redrawn or gone when a
  // test looks. Null leaves the previous copy in place. The base call keeps up the call log that
  // CountCalls searches.
  void ShowClockPreview(const CPicture* picture) override {
    CScriptedHost::ShowClockPreview(picture);
    if (picture != nullptr) m_LastPreview = CPicture(*picture, 0, 0, picture->GetWidth(), picture->GetHeight());
  }
  int CountCalls(const std::string& call) const {
    return static_cast<int>(std::count(m_Calls.begin(), m_Calls.end(), call));
  }
  CPicture m_LastPreview;
};

class ClockTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string image = m_Dir.File("card.img");
    ASSERT_TRUE(CreateSparseImage(image, ONE_GIB));
    auto faulty = std::make_unique<CFaultyDevice>(OpenImageDevice(image));
    // Taken before the move below, which leaves the unique_ptr empty. The disk owns the device
    // from then on; the tests use this pointer to set m_FailWrite.
    m_Faulty = faulty.get();
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(std::move(faulty), 0), OPEN_OK);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.IsCardReady());
    m_Inputs.pictures[HOUR_PICTURE] = MakeHand(60, 3, 0x000000C0u);
    m_Inputs.pictures[MINUTE_PICTURE] = MakeHand(90, 2, 0x0000C000u);
    m_Inputs.pictures[SECOND_PICTURE] = MakeHand(110, 1, 0x00C00000u);
    m_Inputs.centreX = 360;
    m_Inputs.centreY = 288;
  }

  // k counts seconds from 0:00:00 and is split into hour, minute and second: 937 gives 0, 15, 37
  // and 43199 gives 11, 59, 59.
  std::vector<std::uint8_t> ReadRecord(int k) {
    std::vector<std::uint8_t> record(RECORD);
    EXPECT_TRUE(m_Session.m_Disk.ReadClockRecord(k / 3600, k / 60 % 60, k % 60, record.data()));
    return record;
  }
  void WriteRecord(int k, std::uint8_t fill) {
    std::vector<std::uint8_t> record(RECORD, fill);
    ASSERT_TRUE(m_Session.m_Disk.WriteClockRecord(k / 3600, k / 60 % 60, k % 60, record.data()));
  }
  // Abort arrives through the host's pumps, so a run stops at a point fixed by the count. Pumps of
  // an earlier run count too unless m_Pumps is zeroed.
  void AbortAfterPumps(int pumps) {
    m_Host.m_AbortAfterPumps = pumps;
    m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
  }
  ClockRun Run() const { return MakeClockRun(m_Inputs); }
  std::string MakeSparseFile(const std::string& name, std::uint64_t size) {
    std::string path = m_Dir.File(name);
    { std::ofstream create(path, std::ios::binary); }
    // resize_file needs an existing file, hence the stream above, closed by its own block. The
    // added length reads as zeros.
    std::filesystem::resize_file(path, size);
    return path;
  }

  // Members are destroyed in reverse order, so the folder goes last, after the session that has
  // the card image open in it. The session in turn is built after the host and services it is
  // given.
  CTempDir m_Dir;
  CPreviewHost m_Host;
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  CCardSession m_Session{m_Host, nullptr, m_Services};
  CFaultyDevice* m_Faulty = nullptr;
  ClockInputs m_Inputs;
};

bool SameRecords(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, RECORD) == 0; }
bool SamePictures(const CPicture& a, const CPicture& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         std::memcmp(a.GetBits(), b.GetBits(), 4u * a.GetWidth() * a.GetHeight()) == 0;
}
}  // namespace

// Asked for far more workers than cores (256 took gigabytes of ring blocks), the source holds at one
// per core and still gives the serial records.
TEST_F(ClockTransferTest, WorkersAreHeldAtTheCoreCount) {
  constexpr int COUNT = 60;
  CSerialClockSource serial(Run(), COUNT);
  CThreadedClockSource threaded(Run(), COUNT, 256, 1);
  // hardware_concurrency may return 0 when the count is unknown; one worker is then still allowed.
  EXPECT_LE(threaded.GetWorkerCount(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  for (int k = 0; k < COUNT; ++k) {
    const std::uint8_t* expected = nullptr;
    const std::uint8_t* actual = nullptr;
    const CPicture* preview = nullptr;
    ASSERT_TRUE(serial.Next(expected, preview));
    ASSERT_TRUE(threaded.Next(actual, preview));
    ASSERT_TRUE(SameRecords(expected, actual)) << k;
  }
}

// Workers that start mid-minute must still draw the hour and minute hands exactly when the serial
// loop did: the records and previews have to be the same bytes.
TEST_F(ClockTransferTest, ThreadedRecordsEqualTheSerialReference) {
  struct Case {
    int precision;
    bool shadows;
    int threads;
    int blockRecords;
    int count;
    const char* why;
  };
  // Blocks of 7 or 13 records make workers begin inside a minute: with 13 they start at 0, 13, 26
  // and so on, and record 195 is the first after 0 where a start meets a 15-second step. The
  // counts also leave a short last block: 240 is 34 blocks of 7 and 2 records, 400 is 30 blocks of
  // 13 and 10.
  const Case cases[] = {
      {5, true, 4, 7, 240, "1-second steps: the minute hand redraws almost every second"},
      {2, true, 3, 13, 400, "15-second steps, blocks not aligned to the steps"},
      {0, false, 16, 1, 130, "more workers than useful, one record per block, no shadows"},
  };
  for (const Case& c : cases) {
    m_Inputs.options.precision = c.precision;
    m_Inputs.options.shadows = c.shadows;
    CSerialClockSource serial(Run(), c.count);
    CThreadedClockSource threaded(Run(), c.count, c.threads, c.blockRecords);
    for (int k = 0; k < c.count; ++k) {
      const std::uint8_t* expected = nullptr;
      const std::uint8_t* actual = nullptr;
      const CPicture* expectedPreview = nullptr;
      const CPicture* actualPreview = nullptr;
      ASSERT_TRUE(serial.Next(expected, expectedPreview));
      ASSERT_TRUE(threaded.Next(actual, actualPreview)) << c.why;
      ASSERT_TRUE(SameRecords(expected, actual)) << c.why << ", record " << k;
      ASSERT_EQ(expectedPreview != nullptr, actualPreview != nullptr) << k;
      if (expectedPreview != nullptr) {
        ASSERT_TRUE(SamePictures(*expectedPreview, *actualPreview)) << k;
      }
    }
    const std::uint8_t* record = nullptr;
    const CPicture* preview = nullptr;
    EXPECT_FALSE(threaded.Next(record, preview));
  }
}

// A hand with what real pictures have: soft edges (partial transparency), a colour that varies
// along it, a tail behind the centre and a faint see-through fringe.
CPicture MakeSoftHand(int length, int halfThickness, int red, int green, int blue) {
  CPicture hand;
  hand.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  hand.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  for (int x = 340; x < 360 + length; ++x) {
    for (int y = 288 - halfThickness - 3; y <= 288 + halfThickness + 3; ++y) {
      int distance = std::abs(y - 288) - halfThickness;
      // The top byte is transparency, 0 being opaque. Rows within halfThickness give 0, and the
      // next three on either side give 70, 140 and 248, so the edge fades out in steps.
      int transparency = distance <= 0 ? 0 : (distance == 3 ? 248 : 70 * distance);
      // Repeats after 64 columns, adding 0 to 63 to red. The reddest hand used here starts at 190,
      // so it peaks at 253 and the clamp to 255 is not reached.
      int shade = (x - 340) % 64;
      std::uint32_t pixel = static_cast<std::uint32_t>(transparency) << 24 |
                            static_cast<std::uint32_t>(std::min(255, red + shade)) << 16 |
                            static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
      hand.SetPixel(x, y, pixel);
    }
  }
  return hand;
}

// The reference loop: the plain whole-frame renderer, every record encoded by the reference encoder
// (a spread of them; the others by a fast encoder that remembers nothing, which the codec tests hold
// to the reference), then filled with 0xFF.
class CReferenceClockLoop {
public:
  explicit CReferenceClockLoop(const ClockRun& run) : m_Record(RECORD) {
    m_Renderer.Prepare(*run.hourHand, *run.minuteHand, *run.secondHand, run.centreX, run.centreY, run.options);
  }
  // The returned pointer is to one buffer that the next call overwrites, so it must be compared
  // before going on. preview changes only on records that have one and otherwise keeps the earlier
  // picture.
  const std::uint8_t* Next(int k, CPicture& preview) {
    const CPicture& composite = m_Renderer.RenderSecond(k, k % 3600, k % 60);
    // The temporary encoder is built anew for a record, so no state passes from one to the next.
    // Both encoders return the number of chunks written.
    int chunks = k % 16 == 0 ? EncodeClockPictureReference(composite, m_Record.data())
                             : CClockEncoder().Encode(composite, m_Record.data());
    // The buffer is reused, so a shorter record would otherwise end in bytes of the one before.
    // With 3 chunks the fill starts at byte 1140.
    std::fill(m_Record.begin() + 380 * chunks, m_Record.end(), 0xFF);
    if (HasClockPreview(k)) {
      // Halves a copy, because the composite is the renderer's own picture. Two halvings take 720
      // x 576 to 180 x 144.
      preview = CPicture(composite, 0, 0, composite.GetWidth(), composite.GetHeight());
      preview.Halve();
      preview.Halve();
    }
    return m_Record.data();
  }

private:
  CClockRendererReference m_Renderer;
  std::vector<std::uint8_t> m_Record;
};

struct ReferenceCase {
  bool shadows;
  int precision;
};

class ClockRecordsMatchReference : public ::testing::TestWithParam<ReferenceCase> {};

// The first half hour of a real clock through the production path (worker threads, rectangles and
// spans, remembered macroblocks) gives the reference loop's bytes, record for record: 30 or 1800
// minute-hand moves and 2 or 150 hour-hand moves.
TEST_P(ClockRecordsMatchReference, FirstHalfHour) {
  CPicture hour = MakeSoftHand(130, 5, 40, 40, 90);
  CPicture minute = MakeSoftHand(200, 3, 30, 90, 30);
  CPicture second = MakeSoftHand(240, 1, 190, 20, 20);
  // Holds the addresses of the three pictures above, which must outlive the threaded source; being
  // declared earlier, they are destroyed later.
  ClockRun run;
  run.hourHand = &hour;
  run.minuteHand = &minute;
  run.secondHand = &second;
  run.centreX = 360;
  run.centreY = 288;
  run.options.shadows = GetParam().shadows;
  run.options.precision = GetParam().precision;
  constexpr int SECONDS = 1800;
  CReferenceClockLoop reference(run);
  CThreadedClockSource fast(run, SECONDS, 2);
  CPicture expectedPreview;
  for (int k = 0; k < SECONDS; ++k) {
    const std::uint8_t* expected = reference.Next(k, expectedPreview);
    const std::uint8_t* actual = nullptr;
    const CPicture* actualPreview = nullptr;
    ASSERT_TRUE(fast.Next(actual, actualPreview));
    ASSERT_TRUE(SameRecords(expected, actual)) << "record " << k;
    // Without this, a source that gave no previews would pass, since the pictures are compared
    // just when one is given.
    ASSERT_EQ(actualPreview != nullptr, HasClockPreview(k)) << k;
    if (actualPreview != nullptr) {
      ASSERT_TRUE(SamePictures(expectedPreview, *actualPreview)) << "preview " << k;
    }
  }
}

// Precision 0 moves the minute hand once in 60 seconds and 5 moves it each second; both are run
// with and without shadows.
INSTANTIATE_TEST_SUITE_P(ShadowsAndPrecisions, ClockRecordsMatchReference,
                         ::testing::Values(ReferenceCase{true, 0}, ReferenceCase{false, 0}, ReferenceCase{true, 5},
                                           ReferenceCase{false, 5}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           // GoogleTest needs unique names without spaces or punctuation. The case
                           // {true, 5} becomes ShadowsPrecision1.
                           return std::string(info.param.shadows ? "Shadows" : "NoShadows") + "Precision" +
                                  (info.param.precision == 0 ? "60" : "1");
                         });

TEST_F(ClockTransferTest, RecordsAreFilledWithFFAfterTheChunks) {
  CSerialClockSource serial(Run(), 1);
  const std::uint8_t* record = nullptr;
  const CPicture* preview = nullptr;
  ASSERT_TRUE(serial.Next(record, preview));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(record[0], 0x47);  // three hands at 0:00:00 need at least one chunk
  // Finds the chunk count from the bytes themselves: chunks start with 0x47 at steps of 380 bytes,
  // and the limit of 53 stops the scan at byte 20140.
  int chunks = 0;
  while (chunks < 53 && record[380 * chunks] == 0x47) ++chunks;
  for (int i = 380 * chunks; i < RECORD; ++i) ASSERT_EQ(record[i], 0xFF) << i;
}

TEST_F(ClockTransferTest, StoppingTheWorkersMidRunEndsPromptly) {
  // Fifty records with blocks of 30 leave the reader 20 records into the second block, with far
  // more still to render, so Stop has to end workers in mid-run.
  CThreadedClockSource threaded(Run(), CLOCK_RECORD_COUNT, 4, 30);
  const std::uint8_t* record = nullptr;
  const CPicture* preview = nullptr;
  for (int k = 0; k < 50; ++k) ASSERT_TRUE(threaded.Next(record, preview));
  threaded.Stop();  // joins the workers; a hang here is the fault
  EXPECT_FALSE(threaded.Next(record, preview));
}

TEST_F(ClockTransferTest, DecliningTheQuestionLeavesTheCard) {
  WriteRecord(0, 0xAB);
  CreateClock(m_Session, m_Inputs);  // no answer queued: No
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10047});
  EXPECT_FALSE(m_Host.Called("progress-begin 43200"));
  EXPECT_EQ(ReadRecord(0), std::vector<std::uint8_t>(RECORD, 0xAB));
}

TEST_F(ClockTransferTest, AbortAfterHundredRecordsKeepsTheRest) {
  // The two sides of the abort: with one pump per record, the hundredth pump belongs to record 99,
  // which is still written, while record 100 keeps its fill.
  WriteRecord(99, 0xAB);
  WriteRecord(100, 0xAB);
  m_Host.m_Answers = {ID_YES};
  AbortAfterPumps(100);
  CreateClock(m_Session, m_Inputs);
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{10047, 10038}));
  EXPECT_TRUE(m_Host.Called("progress-begin 43200"));
  EXPECT_TRUE(m_Host.Called("position 99"));
  EXPECT_FALSE(m_Host.Called("position 100"));
  EXPECT_NE(ReadRecord(99), std::vector<std::uint8_t>(RECORD, 0xAB));
  EXPECT_EQ(ReadRecord(100), std::vector<std::uint8_t>(RECORD, 0xAB));
  // Previews after records 1, 9, ..., 97 only: the card's preview is not shown on an abort.
  EXPECT_EQ(m_Host.CountCalls("clock-preview"), 13);
  EXPECT_FALSE(m_Session.m_Busy);
}

TEST_F(ClockTransferTest, CardWriteFailureEndsThroughTheAbortPath) {
  WriteRecord(6, 0xAB);
  // Fails just the write that starts at record 5's offset, so records 0 to 4 go through. Record 6
  // was marked beforehand to show that the run ended there.
  m_Faulty->m_FailWrite = [](std::uint64_t offset) { return offset == ClockRecordOffset(0, 0, 5); };
  m_Host.m_Answers = {ID_YES};
  CreateClock(m_Session, m_Inputs);
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{10047, 10016, 10038}));
  EXPECT_FALSE(m_Host.Called("position 6"));
  EXPECT_EQ(ReadRecord(6), std::vector<std::uint8_t>(RECORD, 0xAB));
}

TEST_F(ClockTransferTest, PreviewOnlyRepeatsOnePictureAndShowsItOnce) {
  m_Inputs.previewOnly = true;
  m_Host.m_Answers = {ID_YES};
  AbortAfterPumps(40);
  CreateClock(m_Session, m_Inputs);
  // A normal run of 40 records would show 5 previews, for records 0, 8, 16, 24 and 32.
  EXPECT_EQ(m_Host.CountCalls("clock-preview"), 1);
  std::vector<std::uint8_t> first = ReadRecord(0);
  EXPECT_EQ(first[0], 0x47);
  for (int k = 1; k < 40; ++k) ASSERT_EQ(ReadRecord(k), first) << k;
}

TEST_F(ClockTransferTest, ClockPreviewShowsRecordOfQuarterPastMidnight) {
  // Record 0:15:37 as a full run would write it, made directly.
  CClockRenderer renderer;
  renderer.Prepare(m_Inputs.pictures[0], m_Inputs.pictures[1], m_Inputs.pictures[2], 360, 288, m_Inputs.options);
  CClockRecordMaker maker;
  std::vector<std::uint8_t> record(RECORD);
  // 937 is 15 * 60 + 37. The null says that no preview is wanted.
  maker.Make(renderer.RenderSecond(937, 937, 37), record.data(), nullptr);
  ASSERT_TRUE(m_Session.m_Disk.WriteClockRecord(0, 15, 37, record.data()));

  ShowClockPreview(m_Session);
  // Decoded from the same record bytes, not taken from the renderer, so whatever encoding changes
  // in the picture is in both sides.
  CPicture expected;
  expected.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  DecodeClockPicture(expected, record.data());
  expected.Halve();
  expected.Halve();
  EXPECT_TRUE(SamePictures(m_Host.m_LastPreview, expected));

  m_Session.m_Disk.Close();  // without a card: plain black
  ShowClockPreview(m_Session);
  for (int y = 0; y < CLOCK_PREVIEW_HEIGHT; ++y)
    for (int x = 0; x < CLOCK_PREVIEW_WIDTH; ++x) ASSERT_EQ(m_Host.m_LastPreview.GetPixel(x, y), 0u);
}

TEST_F(ClockTransferTest, CompletedWriteLoopShowsTheCardsPreview) {
  // Three records let the loop reach its natural end quickly. Of records 0 to 2 only the first has
  // a run preview, so the second one counted below comes from the card.
  CSerialClockSource serial(Run(), 3);
  m_Session.BeginProgress(CLOCK_RECORD_COUNT);
  WriteClockRecords(m_Session, serial);
  EXPECT_TRUE(m_Host.m_Messages.empty());  // no completion message
  EXPECT_EQ(m_Host.CountCalls("clock-preview"), 2);  // after record 1, then the card's record
  EXPECT_FALSE(m_Session.m_Busy);
}

TEST_F(ClockTransferTest, ClockFileOfWrongSizeOrMissingIsRefused) {
  WriteRecord(0, 0xAB);
  struct Case {
    std::string path;
    int message;
  };
  const Case cases[] = {
      {MakeSparseFile("short.clk", CLOCK_FILE_SIZE - 1), 10062},
      {MakeSparseFile("long.clk", CLOCK_FILE_SIZE + 1), 10062},
      {m_Dir.File("missing.clk"), 10060},
  };
  for (const Case& c : cases) {
    m_Host.m_Messages.clear();
    m_Host.m_Files = {c.path};
    // A queued Yes would let a write begin if the question were asked; the single message expected
    // below shows that the file is refused before that.
    m_Host.m_Answers = {ID_YES};
    OnWriteClockFromFile(m_Session);
    EXPECT_EQ(m_Host.m_Messages, std::vector<int>{c.message}) << c.path;
    EXPECT_NE(m_Host.m_MessageTexts.back().find(c.path), std::string::npos);
  }
  EXPECT_EQ(ReadRecord(0), std::vector<std::uint8_t>(RECORD, 0xAB));
}

TEST_F(ClockTransferTest, CardWriteFailureDuringWriteFromFile) {
  m_Faulty->m_FailWrite = [](std::uint64_t offset) { return offset == ClockRecordOffset(0, 0, 3); };
  m_Host.m_Files = {MakeSparseFile("zero.clk", CLOCK_FILE_SIZE)};
  m_Host.m_Answers = {ID_YES};
  OnWriteClockFromFile(m_Session);
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{10047, 10016, 10038}));
  EXPECT_TRUE(m_Host.Called("progress-begin 43201"));
  // The failed write of record 3 falls between these two positions.
  EXPECT_TRUE(m_Host.Called("position 3"));
  EXPECT_FALSE(m_Host.Called("position 4"));
  EXPECT_EQ(m_Host.CountCalls("clock-preview"), 0);
}

TEST_F(ClockTransferTest, ReadToFileThenWriteBackRestoresTheClockArea) {
  const int marked[] = {0, 1, 937, 43199};
  // The fills are 1, 2, 185 and 28: distinct, so a record put back in the wrong place shows, and
  // none is 0, the value used for wiping below.
  for (int k : marked) WriteRecord(k, static_cast<std::uint8_t>(k % 251 + 1));
  std::string path = m_Dir.File("card.clk");
  m_Host.m_Files = {path};
  OnReadClockToFile(m_Session);
  EXPECT_TRUE(m_Host.m_Messages.empty());
  EXPECT_TRUE(m_Host.Called("progress-begin 43201"));
  EXPECT_TRUE(m_Host.Called("position 43200"));
  ASSERT_EQ(std::filesystem::file_size(path), CLOCK_FILE_SIZE);

  // Wipes the marks, so the bytes found afterwards must have come from the file.
  for (int k : marked) WriteRecord(k, 0x00);
  m_Host.m_Files = {path};
  m_Host.m_Answers = {ID_YES};
  OnWriteClockFromFile(m_Session);
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10047});
  for (int k : marked) EXPECT_EQ(ReadRecord(k), std::vector<std::uint8_t>(RECORD, static_cast<std::uint8_t>(k % 251 + 1)));
  EXPECT_EQ(m_Host.CountCalls("clock-preview"), 1);  // shown after a completed write
}

TEST_F(ClockTransferTest, AbortedReadToFileLeavesTheFileAsItWas) {
  std::string path = m_Dir.File("part.clk");
  m_Host.m_Files = {path};
  AbortAfterPumps(21);  // two pumps per record: stops in the eleventh record, before its append
  OnReadClockToFile(m_Session);
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10038});
  EXPECT_FALSE(std::filesystem::exists(path)) << "a cut-off clock file would look like a whole one";
  // Second pass with a file already at the path: the abort must not truncate, replace or remove
  // it.
  WriteWholeFile(path, "an older clock file");
  m_Host.m_Files = {path};
  // The host still holds the first run's pumps; without the reset, this run's count would not
  // start from zero.
  m_Host.m_Pumps = 0;
  AbortAfterPumps(21);
  OnReadClockToFile(m_Session);
  EXPECT_EQ(ReadWholeFile(path), "an older clock file");
  EXPECT_EQ(m_Host.CountCalls("clock-preview"), 0);
}

// The preview's channel-parallel averaging must agree with Halve for every channel value (all-255
// sums are the edge), and the span-limited halving with the whole one where the picture is clear
// outside its spans.
TEST(ClockRecordMakerTest, PreviewEqualsHalvingTwiceForAnyPixels) {
  std::mt19937 random(7);
  CPicture composite;
  composite.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  composite.Fill(PIXEL_CLEAR, 0, 0, 0, 0);
  std::vector<ClockSpan> spans(CLOCK_PICTURE_HEIGHT);
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y) {
    // Odd edges, empty rows and rows reaching both sides.
    int begin = static_cast<int>(random() % 400), end = begin + static_cast<int>(random() % 400);
    // The later line wins: row 66 fits both tests (66 % 7 is 3, 66 % 11 is 0) and gets the full
    // width.
    if (y % 7 == 3) begin = end = 0;
    if (y % 11 == 0) begin = 0, end = CLOCK_PICTURE_WIDTH;
    // Spans are half-open. begin reaches 399 and end 798, so end is cut at 720, while begin stays
    // below that.
    spans[static_cast<std::size_t>(y)] = {begin, std::min(end, CLOCK_PICTURE_WIDTH)};
    // Stays inside the span and leaves PIXEL_CLEAR outside it, the condition under which the
    // span-limited halving has to match the whole one.
    for (int x = begin; x < std::min(end, CLOCK_PICTURE_WIDTH); ++x) {
      std::uint32_t value = static_cast<std::uint32_t>(random());
      composite.SetPixel(x, y, x % 5 == 0 ? 0xFFFFFFFFu : x % 13 == 0 ? 0u : value);
    }
  }
  CPicture expected(composite, 0, 0, CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  expected.Halve();
  expected.Halve();
  CClockRecordMaker maker;
  std::vector<std::uint8_t> record(RECORD);
  CPicture whole, limited;
  whole.Create(CLOCK_PICTURE_WIDTH / 4, CLOCK_PICTURE_HEIGHT / 4);
  limited.Create(CLOCK_PICTURE_WIDTH / 4, CLOCK_PICTURE_HEIGHT / 4);
  maker.Make(composite, record.data(), &whole);
  maker.Make(composite, spans, record.data(), &limited);
  EXPECT_TRUE(SamePictures(whole, expected));
  EXPECT_TRUE(SamePictures(limited, expected));
}
