// The offer to convert a video file that is not DV, with a scripted importer: the question, the
// proposed NAME.dv, progress and Abort, the messages of each failure, and the converted clip opened.
#include "ops/VideoImport.h"

#include <filesystem>

#include "clip_fixture.h"
#include "ops/ClipOpening.h"
#include "ops/SlotViews.h"
#include "video/IVideoImporter.h"

namespace {
using ::testing::ElementsAre;

constexpr int IMPORT_QUESTION = 10120;
constexpr int NO_ROOM_QUESTION = 10240;
constexpr int FRAMES_KEPT = 10241;

class CScriptedImporter : public IVideoImporter {
public:
  VideoProbe m_Probe{true, 1};
  int m_Result = MEDIA_DONE;
  std::string m_Frames;  // what a successful conversion writes
  std::vector<std::string> m_Calls;
  VideoImportOptions m_Options;

  VideoProbe Probe(const std::string& path) override {
    m_Calls.push_back("probe " + path);
    return m_Probe;
  }
  int Import(const std::string& source, const std::string& destination, const VideoImportOptions& options,
             const ImportProgress& progress) override {
    m_Calls.push_back("import " + source + " " + destination);
    m_Options = options;
    for (std::uint32_t permille : {0u, 250u, 500u, 750u}) {
      if (!progress(permille)) return IMPORT_ABORTED;
    }
    if (m_Result == MEDIA_DONE) WriteWholeFile(destination, m_Frames);
    return m_Result;
  }
};

class VideoImportOffer : public ClipCardTest {
protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    m_Services.importer = &m_Importer;
    m_Importer.m_Frames = ReadWholeFile(MakeClipFile("frames.dv", 5));
    // Not whole DV frames: the raw open refuses it, as any MP4 is refused.
    WriteWholeFile(m_Source, std::string(1000, 'm'));
    m_Session.m_ClipPath = m_Source;
  }
  std::string m_Source = m_Dir.File("holiday.mp4");
  std::string m_Proposed = m_Dir.File("holiday.dv");
  CScriptedImporter m_Importer;
};

TEST_F(VideoImportOffer, YesConvertsIntoTheProposedFileAndOpensIt) {
  m_Host.m_Answers = {ID_YES};
  m_Host.m_Files = {m_Proposed};
  m_Session.m_ImportOptions.fill = true;
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(IMPORT_QUESTION));
  EXPECT_NE(m_Host.m_MessageTexts[0].find(m_Source), std::string::npos);
  EXPECT_TRUE(m_Host.Called("pick " + std::to_string(static_cast<int>(FileDialog::CONVERT_VIDEO)) + " " + m_Proposed));
  EXPECT_THAT(m_Importer.m_Calls, ElementsAre("probe " + m_Source, "import " + m_Source + " " + m_Proposed));
  EXPECT_TRUE(m_Importer.m_Options.fill);
  EXPECT_EQ(m_Host.m_Percents, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_FALSE(m_Session.m_Busy);
  // The new file is the open clip, previewed like any other.
  EXPECT_EQ(m_Session.m_ClipPath, m_Proposed);
  EXPECT_TRUE(m_Session.m_Clip.IsOpen());
  EXPECT_EQ(m_Session.m_Clip.GetFrameCount(), 5);
  EXPECT_EQ(m_Codec.m_LastDecodedMark, FILE_FRAME_MARK | 2);
}

TEST_F(VideoImportOffer, EveryOtherOutcomeLeavesNoClipAndTheFileAsItWas) {
  struct Case {
    const char* why;
    int answer;
    bool pick;
    int result;
    int abortAfterPumps;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {"No", ID_NO, false, MEDIA_DONE, -1, {IMPORT_QUESTION}},
      {"save dialog cancelled", ID_YES, false, MEDIA_DONE, -1, {IMPORT_QUESTION}},
      {"cannot convert", ID_YES, true, MEDIA_GRAPH_FAILED, -1, {IMPORT_QUESTION, 10043}},
      {"cannot write", ID_YES, true, MEDIA_FILE_FAILED, -1, {IMPORT_QUESTION, 10010}},
      {"codecs missing", ID_YES, true, MEDIA_MISSING, -1, {IMPORT_QUESTION, 10042}},
      {"Abort", ID_YES, true, MEDIA_DONE, 2, {IMPORT_QUESTION, 10038}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    m_Session.m_ClipPath = m_Source;
    m_Host.m_Answers = {c.answer};
    if (c.pick) m_Host.m_Files = {m_Proposed};
    m_Importer.m_Result = c.result;
    m_Host.m_AbortAfterPumps = c.abortAfterPumps;
    m_Host.m_OnAbort = [this] { m_Session.RequestAbort(); };
    LoadClip(m_Session);
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    EXPECT_FALSE(m_Session.m_Clip.IsOpen());
    EXPECT_EQ(m_Session.m_ClipPath, m_Source);
    EXPECT_FALSE(m_Session.m_Busy);
    EXPECT_TRUE(m_Host.Called("update-controls"));
  }
  // An abort is told as one.
  EXPECT_NE(m_Host.m_MessageTexts.back().find("Operation aborted"), std::string::npos);
}

TEST_F(VideoImportOffer, FilesThatAreNotVideoKeepTheirMessages) {
  m_Importer.m_Probe = {false, 0};
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10011));  // not whole frames

  // A file of whole frames whose middle frame fails the DV frame test: offered when it is video.
  ResetHost();
  std::string frames = MakeClipFile("odd.mpg", 3);
  WriteWholeFile(frames, std::string(3 * FRAME_SIZE, 'x'));
  m_Session.m_ClipPath = frames;
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10011));
  ResetHost();
  m_Importer.m_Probe = {true, 0};
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(IMPORT_QUESTION));

  // Without an importer nothing is offered.
  ResetHost();
  CNoVideoImporter none;
  m_Services.importer = &none;
  m_Session.m_ClipPath = m_Source;
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10011));
}

TEST_F(VideoImportOffer, MissingAudioStreamIsToldBeforeAsking) {
  m_Session.m_ImportOptions.audioStream = 1;  // the file has one, numbered 0
  m_Host.m_Answers = {ID_YES};
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10122));
  EXPECT_NE(m_Host.m_MessageTexts[0].find(" 1"), std::string::npos);
  EXPECT_EQ(m_Importer.m_Calls.size(), 1u);
}
// A clip for the card that cannot fit there is asked about before any time goes into converting it.
TEST_F(VideoImportOffer, ClipThatCannotFitIsAskedAboutFirst) {
  OpenCard(21);  // room for a clip of 20 frames and its title frame
  struct Case {
    std::int64_t frames;
    std::deque<int> answers;
    bool converted;
    std::vector<int> messages;
    const char* why;
  };
  const Case cases[] = {
      {20, {ID_YES}, true, {IMPORT_QUESTION}, "fits exactly"},
      {0, {ID_YES}, true, {IMPORT_QUESTION}, "length not known"},
      {21, {ID_YES, ID_NO}, false, {IMPORT_QUESTION, NO_ROOM_QUESTION}, "a frame too long: No"},
      {750, {ID_YES, ID_YES}, true, {IMPORT_QUESTION, NO_ROOM_QUESTION}, "Yes converts anyway"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    std::filesystem::remove(m_Proposed);
    m_Importer.m_Calls.clear();
    m_Importer.m_Probe.frames = c.frames;
    m_Session.m_ClipPath = m_Source;
    m_Host.m_Answers = c.answers;
    m_Host.m_Files = {m_Proposed};
    LoadClip(m_Session);
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    EXPECT_EQ(m_Importer.m_Calls.size(), c.converted ? 2u : 1u);
    EXPECT_EQ(std::filesystem::exists(m_Proposed), c.converted);
  }
  // The question gives both lengths.
  EXPECT_NE(m_Host.m_MessageTexts[1].find("0:00:30.00 long"), std::string::npos) << m_Host.m_MessageTexts[1];
  EXPECT_NE(m_Host.m_MessageTexts[1].find("room for 0:00:00.20"), std::string::npos) << m_Host.m_MessageTexts[1];
}

// PAL DV frames are kept as they are: options that would place the picture anew are refused, told.
TEST_F(VideoImportOffer, KeptFramesRefuseAspectAndFill) {
  m_Importer.m_Probe.keepsFrames = true;
  for (bool fill : {false, true}) {
    ResetHost();
    m_Importer.m_Calls.clear();
    m_Session.m_ClipPath = m_Source;
    m_Session.m_ImportOptions.aspect = fill ? ImportAspect::AUTO : ImportAspect::WIDE;
    m_Session.m_ImportOptions.fill = fill;
    m_Host.m_Answers = {ID_YES};
    m_Host.m_Files = {m_Proposed};
    LoadClip(m_Session);
    EXPECT_THAT(m_Host.m_Messages, ElementsAre(FRAMES_KEPT));
    EXPECT_NE(m_Host.m_MessageTexts[0].find(m_Source), std::string::npos);
    EXPECT_EQ(m_Importer.m_Calls.size(), 1u) << "probed only";
  }
}
}  // namespace
