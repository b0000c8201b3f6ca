/*
 * Opens AVI files of many shapes with CAviReader and compares what comes back with known raw DV
 * frames. The reader tests take a clip from GetMediaFiles, or write a damaged or altered copy into
 * a temporary folder, call Open, and then check the frame count and the frames by index. Open
 * answers 0 for a usable clip, 1 for a file it cannot read as AVI and 2 when stream 0 is not
 * usable DV. Two tests go through CDvSource instead, with the reader factory from CMediaLayer.
 */
#include "media/CAviReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "media/MediaLayer.h"
#include "MediaFixtures.h"
#include "video/CDvSource.h"
#include "support/TestFiles.h"

namespace {

// A failed read comes back as the word "failed", which cannot equal a frame of FRAME_SIZE bytes,
// so callers can compare the result directly with an expected frame.
std::string ReadFrameText(CAviReader& reader, int index) {
  std::string frame(FRAME_SIZE, '\0');
  if (!reader.ReadFrame(index, reinterpret_cast<std::uint8_t*>(frame.data()))) return "failed";
  return frame;
}

TEST(AviReader, BothDvTypesGiveStreamZeroFramesInAnyOrder) {
  const MediaFiles& files = GetMediaFiles();
  ASSERT_EQ(files.rawFrames.size(), 5u);
  struct Case {
    std::string path;
    bool separateAudio;
  } cases[] = {{files.type1, false}, {files.type2, true}, {files.type2NoAudio, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CAviReader reader;
    ASSERT_EQ(reader.Open(c.path), 0);
    EXPECT_EQ(reader.HasSeparateAudio(), c.separateAudio);
    ASSERT_EQ(reader.GetFrameCount(), 5);
    for (int index : {4, 0, 3, 1, 2, 4}) EXPECT_TRUE(ReadFrameText(reader, index) == files.rawFrames[index]) << index;
    // With 5 frames the valid indexes are 0 to 4. Reads just outside on both sides must fail and
    // leave the caller's buffer as it was, which the filler letters show.
    std::string untouched(FRAME_SIZE, 'x');
    EXPECT_FALSE(reader.ReadFrame(5, reinterpret_cast<std::uint8_t*>(untouched.data())));
    EXPECT_FALSE(reader.ReadFrame(-1, reinterpret_cast<std::uint8_t*>(untouched.data())));
    EXPECT_EQ(untouched, std::string(FRAME_SIZE, 'x'));
  }
}

TEST(AviReader, SortsFailuresAsCannotOpenOrNotDv) {
  const MediaFiles& files = GetMediaFiles();
  CTempDir folder;
  WriteWholeFile(folder.File("text.avi"), "This is a text file, not a video.\n");
  WriteWholeFile(folder.File("empty.avi"), "");
  std::string type2 = ReadWholeFile(files.type2);
  // The headers alone: an AVI whose index and frames are gone.
  WriteWholeFile(folder.File("cut.avi"), type2.substr(0, 8192));
  WriteWholeFile(folder.File("riffonly.avi"), type2.substr(0, 12) + std::string(500, '\x7f'));
  struct Case {
    std::string path;
    int result;
    const char* why;
  } cases[] = {
      {folder.File("text.avi"), 1, "text file named .avi"},
      {folder.File("empty.avi"), 1, "empty file"},
      {folder.File("missing.avi"), 1, "no such file"},
      {folder.File("cut.avi"), 1, "no index, no frames"},
      {folder.File("riffonly.avi"), 1, "RIFF header and garbage"},
      {files.rawDv, 1, "raw DV is not AVI"},
      {files.audioFirst, 2, "stream 0 is audio"},
      {files.notDvVideo, 2, "stream 0 is MJPEG video"},
  };
  for (const Case& c : cases) {
    CAviReader reader;
    EXPECT_EQ(reader.Open(c.path), c.result) << c.why;
    // A failed Open must leave nothing half set: even for result 2, where the container itself
    // could be parsed, the reader reports no frames and no separate audio.
    EXPECT_EQ(reader.GetFrameCount(), 0) << c.why;
    EXPECT_FALSE(reader.HasSeparateAudio()) << c.why;
  }
}

// Damaged headers and indexes must give a result, never a crash, hang or read out of bounds.
TEST(AviReader, DamagedFilesNeverCrash) {
  const MediaFiles& files = GetMediaFiles();
  CTempDir folder;
  std::string original = ReadWholeFile(files.type2);
  std::mt19937 random(1234);
  std::string path = folder.File("damaged.avi");
  std::string frame(FRAME_SIZE, '\0');
  for (int round = 0; round < 60; ++round) {
    std::string damaged = original;
    // Half the rounds hit the headers, half the index at the end; every third is also cut short.
    std::size_t from = round % 2 ? 0 : damaged.size() - 1200;
    std::size_t span = round % 2 ? 2048 : 1200;
    for (int hit = 0; hit < 8; ++hit) damaged[from + random() % span] = static_cast<char>(random());
    // The new length is at least one byte less than the old and can be 0. Round 0 gets index
    // damage and a cut, round 3 header damage and a cut.
    if (round % 3 == 0) damaged.resize(random() % damaged.size());
    WriteWholeFile(path, damaged);
    CAviReader reader;
    int result = reader.Open(path);
    EXPECT_TRUE(result >= 0 && result <= 2);
    // A damaged header may claim a huge frame count, so at most 8 reads are tried. Their results
    // are ignored, since failing is as acceptable here as succeeding.
    for (int index = 0; index < reader.GetFrameCount() && index < 8; ++index) {
      reader.ReadFrame(index, reinterpret_cast<std::uint8_t*>(frame.data()));
    }
  }
}

TEST(AviReader, InstalledLayerOpensAviClipsInTheCurrentClip) {
  AviReaderFactory readers = CMediaLayer::AviReaders();
  CTestFiles fileSystem;
  const MediaFiles& files = GetMediaFiles();
  CDvSource source(fileSystem.files, readers);
  ASSERT_EQ(source.Open(files.type2, false), 0);
  EXPECT_TRUE(source.HasSeparateAudio());
  EXPECT_EQ(source.GetFrameCount(), 5);
  std::string frame(FRAME_SIZE, '\0');
  ASSERT_TRUE(source.ReadFrame(2, reinterpret_cast<std::uint8_t*>(frame.data())));
  EXPECT_TRUE(frame == files.rawFrames[2]);
  // Opening a file that is not DV on a source that already has a clip open drops the earlier clip
  // as well, so the source ends up closed.
  EXPECT_EQ(source.Open(files.audioFirst, false), 2);
  EXPECT_FALSE(source.IsOpen());
}

}  // namespace

namespace {

// The frames of stream 0 that FFmpeg itself reads and decodes from path.
int FramesFfmpegFinds(const std::string& path) {
  CTempDir folder;
  std::string count = folder.File("count.txt");
  RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
             path + "' >'" + count + "'");
  return std::atoi(ReadWholeFile(count).c_str());
}

// Every chunk id in ids renamed to "JUNK" (same size), so readers skip those chunks.
std::string HideChunks(std::string avi, std::initializer_list<const char*> ids) {
  for (const char* id : ids) {
    for (std::size_t at = avi.find(id); at != std::string::npos; at = avi.find(id, at + 4)) avi.replace(at, 4, "JUNK");
  }
  return avi;
}

TEST(AviReader, CapturesWithoutASoundIndexOpenWithTheFramesInTheFile) {
  const MediaFiles& files = GetMediaFiles();
  CTempDir folder;
  std::string capture = ReadWholeFile(files.longType2);
  // No idx1 and no OpenDML index: only the movi list tells where the frames are.
  std::string noIndex = folder.File("noindex.avi");
  WriteWholeFile(noIndex, HideChunks(capture, {"idx1", "indx", "ix00", "ix01"}));
  // A capture cut short in the middle of frame 31: the index that would have followed never came.
  std::string cut = folder.File("cut.avi");
  std::size_t frame31 = capture.find("movi");
  // Each search starts past the previous match. The loop runs 31 times, i from 0 to 30, so frame31
  // ends on the chunk id of the 31st frame; the cut 5000 bytes later leaves 30 whole frames and
  // part of one.
  for (int i = 0; i <= 30; ++i) frame31 = capture.find("00dc", frame31 + 4);
  WriteWholeFile(cut, capture.substr(0, frame31 + 5000));
  // An index of 7 frames over a file that holds 5: the last two entries point past its end.
  std::string phantom = folder.File("phantom.avi");
  WriteWholeFile(phantom, BuildType1Avi(files.rawFrames, 2));

  struct Case {
    std::string path;
    int frames;
    const char* why;
  } cases[] = {{noIndex, FramesFfmpegFinds(noIndex), "no index at all"},
               {cut, FramesFfmpegFinds(cut), "cut short mid-capture"},
               {phantom, 5, "index entries past the end"}};
  // These pin what ffprobe counted before the reader is compared with it. If ffprobe printed
  // nothing, atoi would give 0, and a reader that found no frames would otherwise pass.
  EXPECT_EQ(cases[0].frames, 50);
  EXPECT_EQ(cases[1].frames, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CAviReader reader;
    ASSERT_EQ(reader.Open(c.path), 0);
    ASSERT_EQ(reader.GetFrameCount(), c.frames);
    for (int index = 0; index < c.frames; ++index) EXPECT_NE(ReadFrameText(reader, index), "failed") << index;
  }
  CAviReader reader;
  ASSERT_EQ(reader.Open(phantom), 0);
  // Dropping the two entries past the end must not shift the others: the last real frame is still
  // at index 4.
  EXPECT_TRUE(ReadFrameText(reader, 4) == files.rawFrames[4]);
}

TEST(AviReader, NtscClipsAreNotUsableDv) {
  AviReaderFactory readers = CMediaLayer::AviReaders();
  CTestFiles fileSystem;
  const MediaFiles& files = GetMediaFiles();
  // Six NTSC frames of 120000 bytes take the same 720000 bytes as five PAL frames of 144000, so
  // the length of the raw file gives no reason to refuse it; the frames themselves have to be
  // looked at.
  ASSERT_EQ(std::filesystem::file_size(files.ntscRaw), 5 * FRAME_SIZE);
  struct Case {
    std::string path;
    bool raw;
  } cases[] = {{files.ntscRaw, true}, {files.ntscType1, false}, {files.ntscType2, false}};
  for (const Case& c : cases) {
    CDvSource source(fileSystem.files, readers);
    EXPECT_EQ(source.Open(c.path, c.raw), 2) << c.path;
    EXPECT_FALSE(source.IsOpen());
  }
}

}  // namespace
