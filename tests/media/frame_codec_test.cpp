/*
 * Runs CFfmpegFrameCodec on real pictures and clips: decoding a DV frame to 32-bit pixels,
 * encoding pixels to a DV frame, and converting AVI files to raw DV. The FrameCodec fixture points
 * TMPDIR at an empty folder before it makes the codec, so tests can check that no temporary file
 * stays behind. Expected pictures come from ffmpeg or from ColourBars, and the frames of cut
 * captures are compared with what CAviReader reads from the source. Several tests of failing calls
 * also check that buffers or destination files are left as they were.
 */
#include "media/CFfmpegFrameCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "MediaFixtures.h"
#include "support/SmallFolder.h"
#include "media/CAviReader.h"
#include "video/CDvSource.h"
#include "video/StoredResources.h"
#include "support/TestFiles.h"

namespace {

constexpr std::size_t PIXEL_COUNT = static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT;

// Points the temp folder at a folder of the test's own, so leftovers can be seen.
class CScopedTempFolder {
public:
  // The old value is copied at once, because the pointer from getenv may stop being valid when
  // setenv changes the variable. m_Had keeps an unset variable apart from one set to an empty
  // string.
  explicit CScopedTempFolder(const std::string& path) {
    const char* old = std::getenv("TMPDIR");
    m_Had = old != nullptr;
    if (old) m_Old = old;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  // Objects may be nested: the inner one puts back the outer one's folder, as long as they end in
  // reverse order of creation.
  ~CScopedTempFolder() {
    if (m_Had) ::setenv("TMPDIR", m_Old.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

private:
  bool m_Had = false;
  std::string m_Old;
};

bool IsEmptyFolder(const std::filesystem::path& folder) { return std::filesystem::is_empty(folder); }

// Blue is in the lowest byte and the top byte stays 0: Pixel(40, 40, 200) is 0x00C82828. Values
// are not masked, so each must be 0 to 255.
std::uint32_t Pixel(int blue, int green, int red) { return blue | (green << 8) | (red << 16); }

// Four colour bars across and a white/black split down the middle, so a flip or mirror shows.
std::vector<std::uint32_t> ColourBars() {
  const std::uint32_t bars[] = {Pixel(40, 40, 200), Pixel(40, 200, 40), Pixel(200, 40, 40), Pixel(40, 200, 200)};
  std::vector<std::uint32_t> pixels(PIXEL_COUNT);
  for (int y = 0; y < DV_HEIGHT; ++y) {
    for (int x = 0; x < DV_WIDTH; ++x) {
      // With 720 columns, x from 0 to 179 gives bar 0, 180 gives bar 1 and 719 gives bar 3. The
      // multiplication has to come first, since x / DV_WIDTH is 0 for every column.
      std::uint32_t colour = bars[x * 4 / DV_WIDTH];
      if (y >= DV_HEIGHT / 2) colour = x < DV_WIDTH / 2 ? Pixel(235, 235, 235) : Pixel(16, 16, 16);
      pixels[static_cast<std::size_t>(y) * DV_WIDTH + x] = colour;
    }
  }
  return pixels;
}

// Mean absolute difference per colour byte, transparency left out.
double MeanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double total = 0;
  for (std::size_t i = 0; i < PIXEL_COUNT; ++i) {
    // The bytes are cast to int before subtracting, as unsigned values would wrap when b is
    // larger. A picture off by 6 in blue alone has a mean of 2.
    for (int shift : {0, 8, 16}) total += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
  }
  return total / (PIXEL_COUNT * 3);
}

// The colour bars as a DV frame made by ffmpeg itself, independent of our encoder.
std::string ColourBarsFrame(const CTempDir& folder) {
  std::string image;
  // The first three bytes of a pixel are blue, green and red on a little-endian machine, which is
  // the bgr24 order ffmpeg is told to read.
  for (std::uint32_t pixel : ColourBars()) image.append(reinterpret_cast<const char*>(&pixel), 3);
  WriteWholeFile(folder.File("bars.bgr"), image);
  Ffmpeg("-f rawvideo -pix_fmt bgr24 -s 720x576 -r 25 -i '" + folder.File("bars.bgr") +
         "' -f lavfi -t 0.2 -i anullsrc=r=48000:cl=stereo -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -f dv '" +
         folder.File("bars.dv") + "'");
  // Nothing here checks that ffmpeg succeeded, so the caller has to check the size of the returned
  // frame.
  return ReadWholeFile(folder.File("bars.dv")).substr(0, FRAME_SIZE);
}

const std::uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

class FrameCodec : public ::testing::Test {
protected:
  // Made before the temp folder is redirected, so they do not count as leftovers.
  const MediaFiles& m_Files = GetMediaFiles();
  CTempDir m_Folder;
  CTempDir m_TempFolder;
  // Members are built in the order they are declared, so m_TempFolder exists before its path is
  // used, and the codec is made with TMPDIR already redirected. At the end TMPDIR is restored
  // before the folder object goes.
  CScopedTempFolder m_Scoped{m_TempFolder.Path().string()};
  CTestFiles m_FileSystem;
  CFfmpegFrameCodec m_Codec{m_FileSystem.files};
};

TEST_F(FrameCodec, DecodesAFrameCloseToItsPictureTopRowFirstAndOpaque) {
  std::string frame = ColourBarsFrame(m_Folder);
  ASSERT_EQ(frame.size(), FRAME_SIZE);
  // The top byte starts as 0xFF, so finding it 0 later proves that decoding wrote it and did not
  // merely leave it alone.
  std::vector<std::uint32_t> pixels(PIXEL_COUNT, 0xFF000000u);
  ASSERT_EQ(m_Codec.DecodeDvFrame(Bytes(frame), pixels.data()), MEDIA_DONE);
  EXPECT_LT(MeanDifference(pixels, ColourBars()), 6.0);
  for (std::uint32_t pixel : pixels) ASSERT_EQ(pixel >> 24, 0u);
  EXPECT_TRUE(IsEmptyFolder(m_TempFolder.Path()));
}

// The picture is ffmpeg's own bicubic conversion to the byte, on a detailed frame where rounding or a
// reused buffer would show: what thumbnails and the player show does not depend on how fast we get it.
TEST_F(FrameCodec, DecodedColoursAreFfmpegsBicubicConversionByteForByte) {
  std::string dv = m_Folder.File("noise.dv"), bgr = m_Folder.File("noise.bgr");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i 'testsrc2=size=720x576:rate=25,noise=alls=30:allf=t' -frames:v 2 -pix_fmt yuv420p "
                     "-c:v dvvideo -f dv '" + dv + "'"));
  // ffmpeg decodes the same DV file that the codec is given, so the loss from DV compression is
  // the same on both sides and an exact match can be asked for.
  ASSERT_TRUE(Ffmpeg("-i '" + dv + "' -sws_flags bicubic+accurate_rnd -f rawvideo -pix_fmt bgr24 '" + bgr + "'"));
  std::string frames = ReadWholeFile(dv), expected = ReadWholeFile(bgr);
  ASSERT_EQ(frames.size(), 2 * FRAME_SIZE);
  ASSERT_EQ(expected.size(), 2 * PIXEL_COUNT * 3);
  std::vector<std::uint32_t> pixels(PIXEL_COUNT);
  for (std::size_t frame : {1, 0, 1}) {  // the same decoder, one frame after another
    ASSERT_EQ(m_Codec.DecodeDvFrame(Bytes(frames) + frame * FRAME_SIZE, pixels.data()), MEDIA_DONE);
    const char* want = expected.data() + frame * PIXEL_COUNT * 3;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < PIXEL_COUNT; ++i, want += 3) {
      // The casts to uint8_t come before the shifts because char can be signed: a byte of 0xC8
      // would otherwise become a negative int and set the bits above it. Comparing all 32 bits
      // also requires a top byte of 0.
      std::uint32_t pixel = static_cast<std::uint8_t>(want[0]) | static_cast<std::uint8_t>(want[1]) << 8 |
                            static_cast<std::uint32_t>(static_cast<std::uint8_t>(want[2])) << 16;
      differing += pixels[i] != pixel;
    }
    EXPECT_EQ(differing, 0u) << "frame " << frame;
  }
}

TEST_F(FrameCodec, EncodesAPictureIntoADvFrameThatDecodesBackAndPassesTheFrameTest) {
  std::vector<std::uint32_t> bars = ColourBars();
  std::string frame(FRAME_SIZE, '\0');
  ASSERT_EQ(m_Codec.EncodeDvFrame(bars.data(), reinterpret_cast<std::uint8_t*>(frame.data())), MEDIA_DONE);
  EXPECT_TRUE(IsDvFrame(Bytes(frame)));
  std::vector<std::uint32_t> decoded(PIXEL_COUNT);
  ASSERT_EQ(m_Codec.DecodeDvFrame(Bytes(frame), decoded.data()), MEDIA_DONE);
  EXPECT_LT(MeanDifference(decoded, bars), 8.0);

  // Transparency is dropped before encoding.
  for (std::uint32_t& pixel : bars) pixel |= 0xF0000000u;
  std::string seeThrough(FRAME_SIZE, '\0');
  ASSERT_EQ(m_Codec.EncodeDvFrame(bars.data(), reinterpret_cast<std::uint8_t*>(seeThrough.data())), MEDIA_DONE);
  // The same colours with top bits set must give the same bytes, which also relies on the encoder
  // being repeatable and keeping nothing from the frame before.
  EXPECT_TRUE(seeThrough == frame);
  EXPECT_TRUE(IsEmptyFolder(m_TempFolder.Path()));
}

TEST_F(FrameCodec, UndecodableFrameFailsAndLeavesThePictureAlone) {
  std::string zeros(FRAME_SIZE, '\0');
  std::vector<std::uint32_t> pixels(PIXEL_COUNT, 0x12345678u);
  EXPECT_EQ(m_Codec.DecodeDvFrame(Bytes(zeros), pixels.data()), MEDIA_GRAPH_FAILED);
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(PIXEL_COUNT, 0x12345678u));
  EXPECT_TRUE(IsEmptyFolder(m_TempFolder.Path()));
}

TEST_F(FrameCodec, UnusableTempFolderGivesFileFailedAndUntouchedBuffers) {
  CScopedTempFolder missing(m_Folder.File("no-such-folder"));
  std::vector<std::uint32_t> pixels(PIXEL_COUNT, 7u);
  std::string frame(FRAME_SIZE, 'f');
  EXPECT_EQ(m_Codec.DecodeDvFrame(Bytes(frame), pixels.data()), MEDIA_FILE_FAILED);
  EXPECT_EQ(m_Codec.EncodeDvFrame(pixels.data(), reinterpret_cast<std::uint8_t*>(frame.data())), MEDIA_FILE_FAILED);
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(PIXEL_COUNT, 7u));
  EXPECT_EQ(frame, std::string(FRAME_SIZE, 'f'));
}

TEST_F(FrameCodec, MissingCodecsAnswerOneAndTouchNoFile) {
  EXPECT_TRUE(m_Codec.IsDirectX8Present());
  EXPECT_TRUE(m_Codec.IsDirectX8Present());
  // Both questions are answered by one probe, so the result is remembered; ForcePresence then
  // overrides it for the calls that follow.
  EXPECT_EQ(m_Codec.GetPresenceProbes(), 1);

  m_Codec.ForcePresence(false);
  EXPECT_FALSE(m_Codec.IsDirectX8Present());
  std::vector<std::uint32_t> pixels(PIXEL_COUNT, 7u);
  std::string frame(FRAME_SIZE, 'f');
  EXPECT_EQ(m_Codec.DecodeDvFrame(Bytes(frame), pixels.data()), MEDIA_MISSING);
  EXPECT_EQ(m_Codec.EncodeDvFrame(pixels.data(), reinterpret_cast<std::uint8_t*>(frame.data())), MEDIA_MISSING);
  EXPECT_EQ(m_Codec.ConvertAviToDv(m_Files.type2, m_Folder.File("out.dv"), -1), MEDIA_MISSING);
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("out.dv")));
  EXPECT_TRUE(IsEmptyFolder(m_TempFolder.Path()));
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(PIXEL_COUNT, 7u));
}

TEST_F(FrameCodec, StoredBlankFrameDecodesToBlack) {
  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  ASSERT_EQ(blank.size(), FRAME_SIZE);
  // Starting from white means that a decoder which reports success but writes nothing fails the
  // comparison with black.
  std::vector<std::uint32_t> pixels(PIXEL_COUNT, 0xFFFFFFFFu);
  ASSERT_EQ(m_Codec.DecodeDvFrame(blank.data(), pixels.data()), MEDIA_DONE);
  EXPECT_LT(MeanDifference(pixels, std::vector<std::uint32_t>(PIXEL_COUNT, 0u)), 3.0);
}

// Conversion: the destination holds whole frames with the audio packs inside.
struct ConversionCase {
  std::string source;
  int result;
  std::size_t frames;
  const char* why;
};

TEST_F(FrameCodec, ConvertsAviClipsIntoRawDvFrames) {
  const MediaFiles& files = m_Files;
  ConversionCase cases[] = {
      {files.type2, MEDIA_DONE, 5, "video and audio streams"},
      {files.type2NoAudio, MEDIA_DONE, 5, "no audio stream: video alone"},
      {files.type2ShortAudio, MEDIA_DONE, 5, "audio ends after 2 frames: the rest get silence"},
      {files.type2Mp2Audio, MEDIA_DONE, 5, "audio the muxer cannot take: video alone"},
      {files.type2Unpacked, MEDIA_DONE, 5, "the muxer writes the audio packs the frames lacked"},
      {files.type1, MEDIA_DONE, 5, "type-1 source"},
      {files.notDvVideo, MEDIA_GRAPH_FAILED, 0, "stream 0 is not DV"},
      {files.audioFirst, MEDIA_GRAPH_FAILED, 0, "stream 0 is audio"},
      {files.rawDv, MEDIA_GRAPH_FAILED, 0, "not an AVI"},
  };
  // This checks the test data first: frame 0 of type2Unpacked does not pass IsDvFrame, so when it
  // passes after conversion, the conversion must have added what was lacking.
  CAviReader unpacked;
  std::string frame(FRAME_SIZE, '\0');
  ASSERT_EQ(unpacked.Open(files.type2Unpacked), 0);
  ASSERT_TRUE(unpacked.ReadFrame(0, reinterpret_cast<std::uint8_t*>(frame.data())));
  ASSERT_FALSE(IsDvFrame(Bytes(frame)));

  std::string destination = m_Folder.File("converted.dv");
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The old content is neither empty nor a whole number of frames. If a conversion appended to
    // it, the 5-frame cases would end with 8 frames and 5 bytes and fail the size check.
    const std::string before(3 * FRAME_SIZE + 5, 'j');
    WriteWholeFile(destination, before);
    ASSERT_EQ(m_Codec.ConvertAviToDv(c.source, destination, -1), c.result);
    std::string converted = ReadWholeFile(destination);
    if (c.result != MEDIA_DONE) {
      EXPECT_TRUE(converted == before) << "a failed conversion leaves the file that was there";
      continue;
    }
    ASSERT_EQ(converted.size(), c.frames * FRAME_SIZE);
    for (std::size_t i = 0; i < c.frames; ++i) EXPECT_TRUE(IsDvFrame(Bytes(converted) + i * FRAME_SIZE)) << i;
  }
  CDvSource clip(m_FileSystem.files);
  ASSERT_EQ(m_Codec.ConvertAviToDv(files.type2, destination, -1), MEDIA_DONE);
  ASSERT_EQ(clip.Open(destination, true), 0);
  EXPECT_EQ(clip.GetFrameCount(), 5);
  EXPECT_FALSE(clip.HasSeparateAudio());
}

// A capture that ended in the middle of a frame, or whose index lists frames it never got, converts
// the whole frames it has, their pictures as they were.
TEST_F(FrameCodec, CutCapturesConvertTheirWholeFrames) {
  const std::string whole = ReadWholeFile(m_Files.longType2);
  std::vector<std::string> cuts;
  std::mt19937 random(25);
  // Both ends are included, so a cut keeps at least a quarter of the file and loses at least one
  // byte.
  std::uniform_int_distribution<std::size_t> at(whole.size() / 4, whole.size() - 1);
  for (int i = 0; i < 4; ++i) cuts.push_back(whole.substr(0, at(random)));
  // Its data ends two fifths in, but the index at the end still lists all 50 frames.
  cuts.push_back(whole.substr(0, whole.size() * 2 / 5) + whole.substr(whole.rfind("idx1")));
  std::string source = m_Folder.File("cut.avi"), destination = m_Folder.File("converted.dv");
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut.size());
    WriteWholeFile(source, cut);
    CAviReader reader;
    ASSERT_EQ(reader.Open(source), 0);
    // Without this, a reader and a converter that both found no frames would agree and the test
    // would pass.
    ASSERT_GT(reader.GetFrameCount(), 0);
    ASSERT_EQ(m_Codec.ConvertAviToDv(source, destination, -1), MEDIA_DONE);
    std::string converted = ReadWholeFile(destination);
    ASSERT_EQ(converted.size(), static_cast<std::size_t>(reader.GetFrameCount()) * FRAME_SIZE);
    std::string frame(FRAME_SIZE, '\0');
    for (int i = 0; i < reader.GetFrameCount(); ++i) {
      ASSERT_TRUE(reader.ReadFrame(i, reinterpret_cast<std::uint8_t*>(frame.data())));
      const std::uint8_t* out = Bytes(converted) + static_cast<std::size_t>(i) * FRAME_SIZE;
      EXPECT_TRUE(IsDvFrame(out)) << i;
      // Only the picture blocks are compared, because the conversion may rewrite the sound and its
      // packs within the frame.
      EXPECT_EQ(PictureBlocks(out), PictureBlocks(Bytes(frame))) << i;
    }
  }
}

TEST_F(FrameCodec, DestinationThatCannotBeWrittenGivesTwo) {
  EXPECT_EQ(m_Codec.ConvertAviToDv(m_Files.type2, m_Folder.File("missing/out.dv"), -1), MEDIA_FILE_FAILED);
  // A full disk while frames are appended is a failure, not a short clip reported as converted.
  CSmallFolder full(64 * 1024);
  // 64 KiB is less than one frame, so not even the first one fits. Where the small folder could
  // not be mounted, this part is skipped.
  if (full.Mounted()) {
    EXPECT_EQ(m_Codec.ConvertAviToDv(m_Files.type2, full.File("out.dv"), -1), MEDIA_FILE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(full.File("out.dv")));
  }
  EXPECT_EQ(m_Codec.ConvertAviToDv(m_Files.type2, "/dev/full", -1), MEDIA_FILE_FAILED) << "not a regular file";
  // The source itself as destination would be emptied before it is read.
  std::string copy = m_Folder.File("copy.avi");
  WriteWholeFile(copy, ReadWholeFile(m_Files.type2));
  EXPECT_EQ(m_Codec.ConvertAviToDv(copy, copy, -1), MEDIA_FILE_FAILED);
  EXPECT_TRUE(ReadWholeFile(copy) == ReadWholeFile(m_Files.type2));
}

}  // namespace
