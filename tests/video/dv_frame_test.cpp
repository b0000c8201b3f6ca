/*
 * Checks that IsDvFrame decides from two bytes of a frame, at offsets 4320 and 4323, and that its
 * answer fits what ffmpeg writes. The first test builds frames in memory around those two bytes.
 * The second has ffmpeg write a muxed and a bare file, then walks both in steps of FRAME_SIZE.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/TempDir.h"
#include "video/DvFrame.h"

namespace {

// A frame of seeded random bytes with the two tested bytes set: nothing else may matter.
std::vector<std::uint8_t> RandomFrame(std::uint8_t audioBlock, std::uint8_t pack, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  for (auto& byte : frame) byte = static_cast<std::uint8_t>(random());
  // Set after the fill, which would otherwise overwrite them.
  frame[4320] = audioBlock;
  frame[4323] = pack;
  return frame;
}

TEST(DvFrameTest, OnlyTheAudioBlockTypeAndTheSourcePackCount) {
  const struct {
    std::uint8_t audioBlock;
    std::uint8_t pack;
    bool passes;
    const char* why;
  } cases[] = {
      {0x7F, 0x50, true, "audio block 3 with the source pack"},
      {0x70, 0x50, true, "low nibble of the block id is ignored"},
      {0x6F, 0x50, false, "section type 3 with bit 4 clear"},
      {0x50, 0x50, false, "a subcode-like block"},
      {0xFF, 0x50, false, "the high nibble must be exactly 7"},
      {0x7F, 0x51, false, "the source control pack is not the source pack"},
      {0x7F, 0xFF, false, "no pack (what a bare encoder writes)"},
  };
  for (const auto& entry : cases) {
    for (unsigned seed : {1u, 2u}) {
      EXPECT_EQ(IsDvFrame(RandomFrame(entry.audioBlock, entry.pack, seed).data()), entry.passes) << entry.why;
    }
  }
  EXPECT_FALSE(IsDvFrame(std::vector<std::uint8_t>(FRAME_SIZE, 0).data()));
}

// Frames from a real DV muxer carry the audio packs; the bare video encoder's do not.
TEST(DvFrameTest, FramesFromFfmpeg) {
  CTempDir folder;
  const std::string muxed = folder.File("muxed.dv");
  const std::string bare = folder.File("bare.dv");
  const std::string source = "-f lavfi -i testsrc=size=720x576:rate=25:duration=0.08 ";
  // The silent audio source has no end of its own, so -shortest stops the output with the video:
  // 0.08 s at 25 frames a second, two frames.
  ASSERT_EQ(RunCommand("ffmpeg -v error -y " + source +
                       "-f lavfi -i anullsrc=r=48000:cl=stereo -shortest -c:v dvvideo -pix_fmt yuv420p "
                       "-c:a pcm_s16le -f dv " + muxed),
            0);
  ASSERT_EQ(RunCommand("ffmpeg -v error -y " + source + "-c:v dvvideo -pix_fmt yuv420p -f rawvideo " + bare), 0);
  for (const auto& [path, passes] : {std::pair{muxed, true}, std::pair{bare, false}}) {
    const std::string bytes = ReadWholeFile(path);
    // An empty file would satisfy the remainder check below and skip the loop, passing without
    // testing a frame. The remainder check keeps the last step from reading past the end of the
    // bytes.
    ASSERT_GE(bytes.size(), FRAME_SIZE) << path;
    ASSERT_EQ(bytes.size() % FRAME_SIZE, 0u) << path;
    for (std::size_t offset = 0; offset < bytes.size(); offset += FRAME_SIZE) {
      EXPECT_EQ(IsDvFrame(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset)), passes) << path;
    }
  }
}

}  // namespace
