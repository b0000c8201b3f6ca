// vintrel-cli's clock commands on a formatted 1 GiB sparse image: the wizard's options as command-line
// options (checked byte for byte against records made in this process), Ctrl-C as Abort, the clock
// file round trip and refusals, and one record as PNG.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <ctime>
#include <thread>
#include <vector>

#include "card/CardLayout.h"
#include "clock/CClockRenderer.h"
#include "clock/HandsCentre.h"
#include "codec/ClockDecoder.h"
#include "ops/ClockRecordSource.h"
#include "ops/ClockTransfer.h"
#include "cli/CliFixture.h"
#include "support/TestFiles.h"


namespace {
using Record = std::vector<std::uint8_t>;

// k counts the seconds of the 12-hour dial: 937 gives hour 0, minute 15, second 37.
std::uint64_t RecordOffset(int k) { return ClockRecordOffset(k / 3600, k / 60 % 60, k % 60); }

// Each test starts on a freshly formatted card. Tests that need hands call MakePictures first; its
// pictures and centre then serve to compute the expected records in this process, which are
// compared with what the program put on the image.
class ClockCli : public CliFixture {
protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }

  // The hands of the project's picture generator, loaded here as the CLI loads them.
  void MakePictures() {
    // The generator runs as a script, and its pictures are used twice: by path on the command line
    // and loaded into m_Inputs for the expected records.
    ASSERT_EQ(RunCommand("bash '" VINTREL_SOURCE_DIR "/tools/make_clock_pictures.sh' " + Quoted("pictures") +
                         " tga >/dev/null"),
              0);
    CTestFiles files;
    for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
      ASSERT_EQ(ReadClockPicture(files.files, PicturePath(i), m_Inputs.pictures[i]), PICTURE_LOADED);
    }
    // The centre of the hands is found from the marker picture, so it must be loaded before this
    // step.
    ASSERT_EQ(LocateHandsCentre(m_Inputs.pictures[MARKER_PICTURE], m_Inputs.centreX, m_Inputs.centreY),
              HandsCentreResult::FOUND);
  }
  std::string PicturePath(int index) const {
    // The order matters twice: it has to match the indexes of m_Inputs.pictures and the order in
    // which create-clock takes its files.
    const char* names[] = {"hour", "minute", "second", "marker"};
    return m_Folder.File(std::string("pictures/") + names[index] + ".tga");
  }
  std::string PictureArguments() const {
    std::string arguments;
    // Each path is quoted and followed by a space, so options can be appended directly.
    for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) arguments.append("'").append(PicturePath(i)).append("' ");
    return arguments;
  }

  ClockRun RunOf(const ClockOptions& options) const {
    ClockRun run = MakeClockRun(m_Inputs);
    // Pictures and centre come from m_Inputs; only the options differ between runs.
    run.options = options;
    return run;
  }

  // The image's bytes, read beside the CLI.
  std::string Image() const { return m_Folder.File("card.img"); }
  // Returns exactly size bytes, or an empty vector when the file can't be opened or the read fails
  // or falls short. Callers tell failure by the size.
  Record ReadBytes(const std::string& path, std::uint64_t offset, std::size_t size) const {
    Record bytes(size);
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = file >= 0 ? ::pread(file, bytes.data(), size, static_cast<off_t>(offset)) : -1;
    if (file >= 0) ::close(file);
    if (got != static_cast<ssize_t>(size)) bytes.clear();
    return bytes;
  }
  Record ReadRecord(int k) const { return ReadBytes(Image(), RecordOffset(k), CLOCK_RECORD_SIZE); }
  void WriteRecord(int k, const Record& record) {
    // Opened without O_CREAT or O_TRUNC: the image has to exist already, and everything outside
    // the one record stays as it is.
    int file = ::open(Image().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_EQ(::pwrite(file, record.data(), record.size(), static_cast<off_t>(RecordOffset(k))),
              static_cast<ssize_t>(record.size()));
    ::close(file);
  }
  static Record Filled(std::uint8_t value) { return Record(CLOCK_RECORD_SIZE, value); }

  // Whether the clock file holds exactly the image's clock area, compared a few thousand records at a time.
  bool ClockAreaEqualsFile(const std::string& clockFile) const {
    constexpr std::size_t CHUNK = 2000u * CLOCK_RECORD_SIZE;
    for (std::uint64_t done = 0; done < CLOCK_FILE_SIZE; done += CHUNK) {
      // The last piece is cut to what remains, as the file size need not be a multiple of CHUNK.
      std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, CLOCK_FILE_SIZE - done));
      Record area = ReadBytes(Image(), CLOCK_AREA_OFFSET + done, size);
      Record file = ReadBytes(clockFile, done, size);
      // A failed read gives an empty vector. Without the check for it, two failed reads would
      // count as equal.
      if (area.empty() || area != file) return false;
    }
    return true;
  }

  // The PNG shows the record decoded at full size, with alpha 255 - transparency.
  void ExpectPngShowsRecord(const std::string& png, const Record& record) {
    CPicture expected;
    expected.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
    DecodeClockPicture(expected, record.data(), MAX_CHUNKS);
    QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.width(), CLOCK_PICTURE_WIDTH);
    ASSERT_EQ(image.height(), CLOCK_PICTURE_HEIGHT);
    // The XOR inverts the top byte and leaves the colours alone: a transparency of 0x40 (64)
    // becomes an alpha of 0xBF (191). ASSERT stops at the first wrong pixel instead of reporting
    // each one.
    for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y)
      for (int x = 0; x < CLOCK_PICTURE_WIDTH; ++x)
        ASSERT_EQ(image.pixel(x, y), expected.GetPixel(x, y) ^ 0xFF000000u) << x << "," << y;
  }

  // Filled by MakePictures; until then RunOf has no loaded hands to work with.
  ClockInputs m_Inputs;
};

// The record of one rendering, as the run makes it.
Record MakeRecord(const ClockRun& run, int hour, int minute, int second) {
  CClockRenderer renderer;
  renderer.Prepare(*run.hourHand, *run.minuteHand, *run.secondHand, run.centreX, run.centreY, run.options);
  // Each hand gets its position in seconds of its own turn. For 3:25:45 that is 12345 for the hour
  // hand (10800 + 1500 + 45), 1545 for the minute hand and 45 for the second hand.
  const CPicture& composite = renderer.RenderSecond(3600 * hour + 60 * minute + second, 60 * minute + second, second);
  Record record(CLOCK_RECORD_SIZE);
  CClockRecordMaker maker;
  maker.Make(composite, record.data(), nullptr);
  return record;
}
}  // namespace

TEST_F(ClockCli, UsageErrorsExitWithTwo) {
  const std::string pictures = "h.tga m.tga s.tga c.tga ";
  struct Case {
    std::string arguments;
    const char* why;
  };
  // The test creates none of the named files. Status 2 with the usage text, not the 1 of a file
  // that can't be opened, shows that the arguments are judged first.
  const Case cases[] = {
      {"create-clock h.tga m.tga s.tga", "three pictures"},
      {"create-clock " + pictures + "x.tga", "five pictures"},
      {"create-clock " + pictures + "--light-h top", "a vertical item for the horizontal light"},
      {"create-clock " + pictures + "--light-v left", "a horizontal item for the vertical light"},
      {"create-clock " + pictures + "--height 0", "heights are 1..8"},
      {"create-clock " + pictures + "--height 9", "heights are 1..8"},
      {"create-clock " + pictures + "--precision 20", "not one of the precision list"},
      {"create-clock " + pictures + "--threads 0", "at least one worker"},
      {"create-clock " + pictures + "--threads", "a value missing at the end"},
      {"create-clock " + pictures + "--shadows off", "not an option"},
      {"read-clock", "no file"},
      {"read-clock a.clk b.clk", "two files"},
      {"write-clock", "no file"},
      {"clock-preview", "no file"},
      {"clock-preview out.png 12:00:00", "hours of the dial are 0..11"},
      {"clock-preview out.png 0:60:00", "minutes are 0..59"},
      {"clock-preview out.png 0:15", "two fields"},
      {"clock-preview out.png 0:15:3x", "not a number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.arguments), 2) << c.why << ": " << c.arguments;
    EXPECT_TRUE(ErrHas("usage: vintrel-cli")) << c.why;
  }
}

// Preview-only makes the picture of the local time once and writes it to every record; with no options
// it must be the wizard's first-run choices (shadows, left, top, height 6, different heights).
TEST_F(ClockCli, PreviewOnlyRepeatsTheLocalTimeWithTheDefaults) {
  MakePictures();
  // The program reads the clock at a moment the test can't see, so the times before and after the
  // run bracket it.
  std::time_t before = std::time(nullptr);
  ASSERT_EQ(Run("create-clock " + PictureArguments() + "--preview-only --verify --yes"), 0) << Err();
  EXPECT_TRUE(ErrHas("Verified: the card returned what was written.")) << Err();
  std::time_t after = std::time(nullptr);
  Record first = ReadRecord(0);
  ASSERT_EQ(first.size(), CLOCK_RECORD_SIZE);
  EXPECT_EQ(first[0], 0x47);  // an encoded chunk, not the formatted card's zeros
  // Samples from across the dial, such as 0:15:37 (937) and 6:00:00 (21600), up to the last
  // record: all must repeat the first.
  for (int k : {1, 937, 21600, CLOCK_RECORD_COUNT - 1}) EXPECT_EQ(ReadRecord(k), first) << "record " << k;

  bool matched = false;
  // Tries every second of the run, with one more on either side, and stops at the first whose
  // rendering equals the record.
  for (std::time_t t = before - 1; t <= after + 1 && !matched; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    // The dial has 12 hours, so 15:20:00 local time is looked up as 3:20:00.
    matched = MakeRecord(RunOf(ClockOptions{}), local.tm_hour % 12, local.tm_min, local.tm_sec) == first;
  }
  EXPECT_TRUE(matched) << "no second of the run with the default options gives the record";

  ASSERT_EQ(Run("clock-preview " + Quoted("clock.png")), 0) << Err();
  // Without a time argument clock-preview shows 0:15:37, which is record 937.
  ExpectPngShowsRecord(m_Folder.File("clock.png"), ReadRecord(ClockRecordNumber(0, 15, 37)));
}

// Ctrl-C is Abort: the records written so far are those of the chosen options, the rest stay as they
// were. Precision shows from the 15th record on (the minute hand redraws at 15 s with "15", not with "60").
TEST_F(ClockCli, InterruptedCreateClockKeepsRecordsOfTheChosenOptions) {
  MakePictures();
  // Has to lie beyond record 15, where the precision first shows, yet early enough for the run to
  // be interrupted long before its end.
  constexpr int CHECKED = 40;
  struct Case {
    const char* options;
    ClockOptions expected;
    const char* why;
  };
  // The expected options are list positions counted from 0: height 8 is 7, right and bottom are 2,
  // center is 1, precision 60 is 0 and precision 1 is 5. The second case names no vertical light
  // and no --same-height, so those keep their defaults, 0 and true.
  const Case cases[] = {
      {"--light-h right --light-v bottom --height 8 --same-height --precision 60 --threads 3",
       {true, 2, 2, 7, false, 0}, "every option away from its default, workers"},
      {"--no-shadows --light-h center --height 1 --precision 1 --threads 1", {false, 1, 0, 0, true, 5},
       "no shadows, one-second steps, the single-threaded loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared for each case, or the record left by the previous case would end the wait below at
    // once.
    WriteRecord(CHECKED, Filled(0));
    // A mark on the last record: if it survives, the run stopped before the end.
    WriteRecord(CLOCK_RECORD_COUNT - 1, Filled(0xAB));
    // With exec the program takes the place of the shell, so the signal sent to pid reaches the
    // program itself.
    pid_t pid = StartShell("export LC_ALL=C; exec '" + CLI_PROGRAM + "' --settings " + Quoted("cli.ini") + " --image " +
                      Quoted("card.img") + " create-clock " + PictureArguments() + c.options + " --yes </dev/null >" +
                      Quoted("out.txt") + " 2>" + Quoted("err.txt"));
    ASSERT_GT(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until record 40 begins with the first byte of an encoded chunk. If the deadline passes
    // first, the signal is sent anyway and the comparison of record 40 fails.
    while (ReadRecord(CHECKED)[0] != 0x47 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGINT);
    ASSERT_EQ(WaitForExit(pid), 1) << Err();
    EXPECT_TRUE(ErrHas("Operation aborted.")) << Err();

    // 41 records, 0 to 40, made one after another. The run with three workers must give the same
    // bytes in the same order as this serial source.
    CSerialClockSource reference(RunOf(c.expected), CHECKED + 1);
    for (int k = 0; k <= CHECKED; ++k) {
      const std::uint8_t* expected = nullptr;
      const CPicture* preview = nullptr;
      ASSERT_TRUE(reference.Next(expected, preview));
      ASSERT_EQ(ReadRecord(k), Record(expected, expected + CLOCK_RECORD_SIZE)) << "record " << k;
    }
    EXPECT_EQ(ReadRecord(CLOCK_RECORD_COUNT - 1), Filled(0xAB));
  }
}

TEST_F(ClockCli, ReadThenWriteLeavesTheClockAreaAsItWas) {
  const int marked[] = {0, 1, 937, 21600, CLOCK_RECORD_COUNT - 1};
  // The cast keeps the low byte: records 0, 1 and 937 get 1, 38 and 110. Different values make a
  // record that lands in the wrong place show up.
  for (int k : marked) WriteRecord(k, Filled(static_cast<std::uint8_t>(k * 37 + 1)));
  // Everything in front of the clock area, kept to show later that write-clock changes none of it.
  Record directory = ReadBytes(Image(), 0, CLOCK_AREA_OFFSET);
  std::string clock = m_Folder.File("card.clk");
  ASSERT_EQ(Run("read-clock '" + clock + "'"), 0) << Err();
  ASSERT_EQ(std::filesystem::file_size(clock), CLOCK_FILE_SIZE);
  ASSERT_TRUE(ClockAreaEqualsFile(clock));

  for (int k : marked) WriteRecord(k, Filled(0x55));
  // Record 5 was not marked, so the clock file holds the formatted card's content for it. Spoiling
  // it shows that such records are written back too.
  WriteRecord(5, Filled(0x55));
  ASSERT_EQ(Run("write-clock '" + clock + "' --verify --yes"), 0) << Err();
  EXPECT_TRUE(ErrHas("Verified: the card returned what was written.")) << Err();
  EXPECT_TRUE(ClockAreaEqualsFile(clock));
  EXPECT_EQ(ReadBytes(Image(), 0, CLOCK_AREA_OFFSET), directory);  // the slots, clock background included
}

// Nothing reaches the card unless the file is a clock file and the question is answered Yes.
TEST_F(ClockCli, WriteClockRefusesWrongFilesAndNo) {
  WriteRecord(0, Filled(0x3C));
  struct Case {
    std::int64_t size;  // -1: no such file
    const char* yes;
    const char* shown;
  };
  // One byte too short and one too long are both refused even with --yes. The file of the right
  // size passes that check and reaches the question, which goes unanswered without --yes.
  const Case cases[] = {
      {static_cast<std::int64_t>(CLOCK_FILE_SIZE) - 1, "--yes", "Invalid file format:"},
      {static_cast<std::int64_t>(CLOCK_FILE_SIZE) + 1, "--yes", "Invalid file format:"},
      {-1, "--yes", "Error opening file:"},
      {static_cast<std::int64_t>(CLOCK_FILE_SIZE), "", "Write clock to flash card?"},
  };
  for (const Case& c : cases) {
    std::string clock = m_Folder.File("wrong.clk");
    // Each case starts without the file: the case of size -1 needs it absent, the others create it
    // anew.
    std::filesystem::remove(clock);
    if (c.size >= 0) {
      { std::ofstream create(clock, std::ios::binary); }
      std::filesystem::resize_file(clock, static_cast<std::uint64_t>(c.size));  // sparse: zeros
    }
    EXPECT_EQ(Run("write-clock '" + clock + "' " + c.yes), 1) << c.shown;
    EXPECT_TRUE(ErrHas(c.shown)) << Err();
    EXPECT_EQ(ReadRecord(0), Filled(0x3C)) << c.shown;
  }
}

TEST_F(ClockCli, CreateClockRefusesBeforeWriting) {
  MakePictures();
  WriteRecord(0, Filled(0x3C));
  // One picture has the wrong dimensions. The other has the right ones but is fully transparent,
  // so as a marker it offers no point to find.
  ASSERT_EQ(RunCommand("convert -size 640x480 xc:none " + Quoted("small.tga")), 0);
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:white -alpha set -channel A -evaluate set 0 +channel " +
                       Quoted("blank.tga")),
            0);
  std::string hourMinute = "'" + PicturePath(0) + "' '" + PicturePath(1) + "' ";
  struct Case {
    std::string arguments;
    const char* shown;
  };
  // The first two cases carry --yes, so it is the pictures that stop them. The last has good
  // pictures and stops at the question.
  const Case cases[] = {
      {hourMinute + Quoted("small.tga") + " '" + PicturePath(3) + "' --yes", "Invalid image file dimensions:"},
      {hourMinute + "'" + PicturePath(2) + "' " + Quoted("blank.tga") + " --yes", "Can't determine hands center point!"},
      {PictureArguments(), "Write clock to flash card?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run("create-clock " + c.arguments), 1) << c.shown;
    EXPECT_TRUE(ErrHas(c.shown)) << Err();
    // Record 0 is the first that create-clock would write, so its old content shows that nothing
    // was started.
    EXPECT_EQ(ReadRecord(0), Filled(0x3C)) << c.shown;
  }
}

TEST_F(ClockCli, ClockPreviewDecodesTheChosenRecord) {
  MakePictures();
  // 3:25:45 is record 12345. It is rendered here and put on the image directly, so the test covers
  // reading and decoding without a create-clock run.
  Record record = MakeRecord(RunOf(ClockOptions{}), 3, 25, 45);
  WriteRecord(ClockRecordNumber(3, 25, 45), record);
  ASSERT_EQ(Run("clock-preview " + Quoted("chosen.png") + " 3:25:45"), 0) << Err();
  ExpectPngShowsRecord(m_Folder.File("chosen.png"), record);
  ASSERT_EQ(Run("clock-preview " + Quoted("default.png")), 0) << Err();
  // This record was not written since the format, so the preview also has to cope with a card that
  // has no clock there.
  ExpectPngShowsRecord(m_Folder.File("default.png"), ReadRecord(ClockRecordNumber(0, 15, 37)));
}
