#include "media/CAviReader.h"

#include <gtest/gtest.h>

#include <random>

#include "media/MediaLayer.h"
#include "MediaFixtures.h"
#include "video/CDvSource.h"

namespace {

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
    if (round % 3 == 0) damaged.resize(random() % damaged.size());
    WriteWholeFile(path, damaged);
    CAviReader reader;
    int result = reader.Open(path);
    EXPECT_TRUE(result >= 0 && result <= 2);
    for (int index = 0; index < reader.GetFrameCount() && index < 8; ++index) {
      reader.ReadFrame(index, reinterpret_cast<std::uint8_t*>(frame.data()));
    }
  }
}

TEST(AviReader, InstalledLayerOpensAviClipsInTheCurrentClip) {
  InstallMediaLayer();
  const MediaFiles& files = GetMediaFiles();
  CDvSource source;
  ASSERT_EQ(source.Open(files.type2, false), 0);
  EXPECT_TRUE(source.HasSeparateAudio());
  EXPECT_EQ(source.GetFrameCount(), 5);
  std::string frame(FRAME_SIZE, '\0');
  ASSERT_TRUE(source.ReadFrame(2, reinterpret_cast<std::uint8_t*>(frame.data())));
  EXPECT_TRUE(frame == files.rawFrames[2]);
  EXPECT_EQ(source.Open(files.audioFirst, false), 2);
  EXPECT_FALSE(source.IsOpen());
}

}  // namespace
