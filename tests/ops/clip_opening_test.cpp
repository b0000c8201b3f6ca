/*
 * Loads clips from small generated files and checks which messages appear, whether the session's
 * clip ends up open and which frame was decoded for the preview. A test either queues a path in
 * the host and calls OnOpenClip, or sets the session's path and calls LoadClip directly. The
 * fixture swaps in a codec that records conversions; the type-2 tests also install a reader
 * factory before loading. Questions and file dialogs are answered from queues filled beforehand,
 * and a file dialog with nothing queued counts as cancelled.
 */
#include "ops/ClipOpening.h"

#include "clip_fixture.h"
#include "ops/SlotViews.h"
#include "video/IAviReader.h"
#include "video/IVideoImporter.h"

namespace {
using ::testing::ElementsAre;

// An AVI reader over the frames of a raw file named by the path, reporting a separate audio track.
class CFakeAviReader : public IAviReader {
public:
  CFakeAviReader(IFiles& files, bool separateAudio) : m_Source(files), m_SeparateAudio(separateAudio) {}
  int Open(const std::string& path) override { return m_Source.Open(path, true); }
  std::int32_t GetFrameCount() const override { return m_Source.GetFrameCount(); }
  bool HasSeparateAudio() const override { return m_SeparateAudio; }
  bool ReadFrame(std::int32_t index, std::uint8_t* buffer) override { return m_Source.ReadFrame(index, buffer); }

private:
  CDvSource m_Source;
  bool m_SeparateAudio;
};

// Notes the arguments and returns the scripted result without creating the destination file, so a
// test can tell from m_Destination whether a conversion was started.
class ConvertingCodec : public CFakeFrameCodec {
public:
  int m_ConvertResult = MEDIA_DONE;
  std::string m_Destination;
  int m_AudioStream = -1;
  int ConvertAviToDv(const std::string&, const std::string& destination, int audioStream) override {
    m_Destination = destination;
    m_AudioStream = audioStream;
    return m_ConvertResult;
  }
};

// Says every file is a video it can convert, and counts the times it was asked.
class CountingImporter : public IVideoImporter {
public:
  int m_Probes = 0;
  VideoProbe Probe(const std::string&) override {
    ++m_Probes;
    return {true, 0};
  }
  int Import(const std::string&, const std::string&, const VideoImportOptions&, const ImportProgress&) override {
    return MEDIA_GRAPH_FAILED;
  }
};

class ClipOpening : public ClipCardTest {
protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    m_Services.codec = &m_Converter;
  }
  void InstallAviReader(bool separateAudio) {
    m_Services.aviReaders = [this, separateAudio] {
      return std::make_unique<CFakeAviReader>(m_FileSystem.files, separateAudio);
    };
  }
  ConvertingCodec m_Converter;
};

TEST_F(ClipOpening, CancelledDialogChangesNothing) {
  OpenClip("kept.dv", 3);
  std::string before = m_Session.m_ClipPath;
  // No path is queued, so the dialog is cancelled. It was offered the current path, and the exact
  // call list below shows that neither the preview nor the controls were touched.
  OnOpenClip(m_Session);
  EXPECT_EQ(m_Host.m_Calls, std::vector<std::string>{"pick 0 " + before});
  EXPECT_EQ(m_Session.m_ClipPath, before);
  EXPECT_TRUE(m_Session.m_Clip.IsOpen());
}

TEST_F(ClipOpening, MiddleFrameIsPreviewed) {
  struct Case {
    int frames;
    std::uint32_t previewed;
  };
  // The index is half the frame count, rounded down: 5 / 2 = 2, and for 6 frames the later of the
  // two middle ones, 3.
  for (const Case& c : std::vector<Case>{{1, 0}, {5, 2}, {6, 3}}) {
    SCOPED_TRACE(c.frames);
    ResetHost();
    m_Host.m_Files.push_back(MakeClipFile("clip.dv", c.frames));
    OnOpenClip(m_Session);
    EXPECT_TRUE(m_Session.m_Clip.IsOpen());
    EXPECT_EQ(m_Converter.m_LastDecodedMark, FILE_FRAME_MARK | c.previewed);
    EXPECT_TRUE(m_Host.m_HasClipPreview);
    EXPECT_TRUE(m_Host.m_Messages.empty());
    EXPECT_TRUE(m_Host.Called("update-controls"));
  }
}

TEST_F(ClipOpening, ExtensionChoosesTheMode) {
  // Without an AVI reader an AVI cannot open (10010); raw files of whole frames open as DV.
  struct Case {
    const char* name;
    bool opens;
  };
  // All four files hold valid raw frames, so the name alone decides. The upper-case extension
  // still counts as AVI, while in a.avi.dv only the last extension does; an unknown or absent one
  // means raw DV.
  for (const Case& c : std::vector<Case>{{"a.AVI", false}, {"a.avi.dv", true}, {"noext", true}, {"a.mov", true}}) {
    SCOPED_TRACE(c.name);
    ResetHost();
    m_Session.m_ClipPath = MakeClipFile(c.name, 2);
    LoadClip(m_Session);
    EXPECT_EQ(m_Session.m_Clip.IsOpen(), c.opens);
    EXPECT_EQ(m_Host.m_Messages, c.opens ? std::vector<int>{} : std::vector<int>{10010});
  }
}

TEST_F(ClipOpening, EmptyAndNonDvFiles) {
  // Zero bytes are zero whole frames, with no middle frame to test, so the clip opens with nothing
  // in it.
  m_Session.m_ClipPath = MakeClipFile("empty.dv", 0);
  LoadClip(m_Session);
  EXPECT_TRUE(m_Session.m_Clip.IsOpen());
  EXPECT_EQ(m_Session.m_Clip.GetFrameCount(), 0);
  EXPECT_TRUE(m_Host.m_Messages.empty());

  std::string path = MakeClipFile("bad.dv", 3);
  std::string bytes = ReadWholeFile(path);
  bytes[FRAME_SIZE + 4323] = 0x51;  // the middle frame fails the DV frame test
  WriteWholeFile(path, bytes);
  m_Session.m_ClipPath = path;
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10011));
  EXPECT_NE(m_Host.m_MessageTexts[0].find(path), std::string::npos);
  // The empty clip was open until this load; a failed load does not keep the former clip.
  EXPECT_FALSE(m_Session.m_Clip.IsOpen());

  ResetHost();
  WriteWholeFile(path, std::string(FRAME_SIZE + 1, '\0'));  // not whole frames
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10011));
}

TEST_F(ClipOpening, MissingDecoderWarnsOnceAndKeepsTheClipOpen) {
  m_Converter.m_DecodeResult = MEDIA_MISSING;
  m_Session.m_ClipPath = MakeClipFile("x.dv", 3);
  LoadClip(m_Session);
  // The second load meets the same missing decoder but stays silent. Only the preview depends on
  // the decoder, so the clip is open all the same.
  LoadClip(m_Session);
  EXPECT_THAT(m_Host.m_Messages, ElementsAre(10042));
  EXPECT_TRUE(m_Session.m_Clip.IsOpen());
}

TEST_F(ClipOpening, SeparateAudioOffer) {
  struct Case {
    const char* why;
    int answer;
    bool pickDestination;
    int convertResult;
    bool open;
    bool pathIsConverted;
    std::vector<int> messages;
  };
  const std::vector<Case> cases = {
      {"No: the type-2 file is used as it is", ID_NO, false, MEDIA_DONE, true, false, {10041}},
      {"Yes, save cancelled", ID_YES, false, MEDIA_DONE, false, false, {10041}},
      {"Yes, converted", ID_YES, true, MEDIA_DONE, false, true, {10041}},
      {"Yes, destination fails", ID_YES, true, MEDIA_FILE_FAILED, false, false, {10041, 10010}},
      {"Yes, conversion fails", ID_YES, true, MEDIA_GRAPH_FAILED, false, false, {10041, 10043}},
      {"Yes, media missing", ID_YES, true, MEDIA_MISSING, false, false, {10041, 10042}},
  };
  InstallAviReader(true);
  std::string source = MakeClipFile("type2.avi", 4);
  std::string converted = m_Dir.File("converted.dv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    m_Session.m_PreviewWarned = false;
    m_Session.m_ClipPath = source;
    m_Host.m_Answers.push_back(c.answer);
    if (c.pickDestination) m_Host.m_Files.push_back(converted);
    m_Converter.m_ConvertResult = c.convertResult;
    LoadClip(m_Session);
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    EXPECT_EQ(m_Session.m_Clip.IsOpen(), c.open);
    // Only a finished conversion moves the session to the new path; after a cancel or a failure it
    // still names the type-2 file.
    EXPECT_EQ(m_Session.m_ClipPath, c.pathIsConverted ? converted : source);
    // The mark is nonzero once the preview has decoded frame 4 / 2 = 2. It is cleared below, or
    // the first case's value would fail the cases where nothing opens.
    EXPECT_EQ(m_Converter.m_LastDecodedMark != 0, c.open);
    m_Converter.m_LastDecodedMark = 0;
  }
}
// The type-2 frames are kept: aspect and fill are refused, the sound stream asked for is handed on (a
// missing one told), and a clip that cannot fit on the card is asked about before converting.
TEST_F(ClipOpening, SeparateAudioOptionsAndRoom) {
  OpenCard(4);  // room for 3 frames and the title frame
  InstallAviReader(true);
  std::string source = MakeClipFile("type2.avi", 4);
  struct Case {
    VideoImportOptions options;
    int convertResult;
    std::deque<int> answers;
    bool converts;
    std::vector<int> messages;
    const char* why;
  };
  // Aspect and fill are refused with 10241 and no question about room, so one answer is enough
  // there. The others need 4 + 1 = 5 clusters on a card of 4 and get a second question, 10240. A
  // case converts when the codec is called, even if the call then fails.
  const Case cases[] = {
      {{}, MEDIA_DONE, {ID_YES, ID_NO}, false, {10041, 10240}, "4 frames, room for 3: No"},
      {{ImportAspect::NARROW, false, -1}, MEDIA_DONE, {ID_YES}, false, {10041, 10241}, "an aspect"},
      {{ImportAspect::AUTO, true, -1}, MEDIA_DONE, {ID_YES}, false, {10041, 10241}, "fill"},
      {{ImportAspect::AUTO, false, 1}, MEDIA_DONE, {ID_YES, ID_YES}, true, {10041, 10240}, "sound 1, anyway"},
      {{ImportAspect::AUTO, false, 2}, IMPORT_NO_SUCH_AUDIO, {ID_YES, ID_YES}, true, {10041, 10240, 10122}, "no sound 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetHost();
    // A filled destination is the sign that the codec was called, so the one from the case before
    // must go.
    m_Converter.m_Destination.clear();
    m_Session.m_ClipPath = source;
    m_Session.m_ImportOptions = c.options;
    m_Converter.m_ConvertResult = c.convertResult;
    m_Host.m_Answers = c.answers;
    m_Host.m_Files = {m_Dir.File("converted.dv")};
    LoadClip(m_Session);
    EXPECT_EQ(m_Host.m_Messages, c.messages);
    EXPECT_EQ(!m_Converter.m_Destination.empty(), c.converts);
    if (c.converts) {
      EXPECT_EQ(m_Converter.m_AudioStream, c.options.audioStream);
    }
  }
  EXPECT_NE(m_Host.m_MessageTexts.back().find("stream 2"), std::string::npos);
}

// A type-2 file whose conversion was declined and whose frames fail the DV test is not offered again.
TEST_F(ClipOpening, DeclinedTypeTwoIsNotOfferedAgain) {
  CountingImporter importer;
  m_Services.importer = &importer;
  InstallAviReader(true);
  std::string source = m_Dir.File("unpacked.avi");
  // Exactly three frames long, so the size passes and 10011 comes from the frame test.
  WriteWholeFile(source, std::string(3 * FRAME_SIZE, 'x'));
  m_Session.m_ClipPath = source;
  m_Host.m_Answers = {ID_NO};
  LoadClip(m_Session);
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{10041, 10011}));
  // The importer claims every file, so the count shows that LoadClip did not even ask it after the
  // No.
  EXPECT_EQ(importer.m_Probes, 0);
  EXPECT_FALSE(m_Session.m_Clip.IsOpen());
}
}  // namespace
