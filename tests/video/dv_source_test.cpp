/*
 * Tests CDvSource on files made of fixed-size frames: opening, reading by index, closing and
 * failing. The fixture supplies the file access, the source and a one-frame buffer, and the tests
 * write a file, open it and compare what ReadFrame puts in the buffer. Open is expected to return
 * 0 on success, 1 when the file cannot be opened and 2 when its length is not a whole number of
 * frames.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"

namespace {

// Frame i of the fixtures is filled with the byte i + 1, so a misplaced read shows.
std::string Frames(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += std::string(FRAME_SIZE, static_cast<char>(i + 1));
  return bytes;
}

class DvSourceTest : public ::testing::Test {
protected:
  CTempDir m_Folder;
  CTestFiles m_FileSystem;
  // Built from m_FileSystem, which must therefore be declared first.
  CDvSource m_Source{m_FileSystem.files};
  // Starts as 0xEE, a value no frame in these tests is filled with, so an untouched buffer can be
  // told from a read one.
  std::vector<std::uint8_t> m_Buffer = std::vector<std::uint8_t>(FRAME_SIZE, 0xEE);
};

TEST_F(DvSourceTest, OpenResultsByLength) {
  const struct {
    std::size_t length;
    int result;
    std::int32_t frames;
  } cases[] = {{0, 0, 0}, {FRAME_SIZE, 0, 1}, {2 * FRAME_SIZE, 0, 2}, {FRAME_SIZE + 1, 2, 0}, {FRAME_SIZE - 1, 2, 0}};
  // There is no Close between passes, so each Open must replace the previous state: the count of 2
  // from the third row has to drop to 0 when the fourth is refused.
  for (const auto& entry : cases) {
    const std::string path = m_Folder.File("clip.dv");
    WriteWholeFile(path, std::string(entry.length, '\0'));
    EXPECT_EQ(m_Source.Open(path, true), entry.result) << entry.length;
    EXPECT_EQ(m_Source.IsOpen(), entry.result == 0) << entry.length;
    EXPECT_EQ(m_Source.GetFrameCount(), entry.frames) << entry.length;
    EXPECT_FALSE(m_Source.HasSeparateAudio());
  }
  EXPECT_EQ(m_Source.Open(m_Folder.File("absent.dv"), true), 1);
  EXPECT_FALSE(m_Source.IsOpen());
}

TEST_F(DvSourceTest, ReadsFramesByIndexAndNothingPastTheEnd) {
  const std::string path = m_Folder.File("two.dv");
  WriteWholeFile(path, Frames(2));
  ASSERT_EQ(m_Source.Open(path, true), 0);
  // Frame 1 is read before frame 0 to show that the index decides the place, not the order of
  // calls.
  ASSERT_TRUE(m_Source.ReadFrame(1, m_Buffer.data()));
  EXPECT_EQ(m_Buffer, std::vector<std::uint8_t>(FRAME_SIZE, 2));
  ASSERT_TRUE(m_Source.ReadFrame(0, m_Buffer.data()));
  EXPECT_EQ(m_Buffer, std::vector<std::uint8_t>(FRAME_SIZE, 1));
  // The reads above overwrote the buffer, so the marker is put back before the refused ones.
  std::fill(m_Buffer.begin(), m_Buffer.end(), 0xEE);
  EXPECT_FALSE(m_Source.ReadFrame(2, m_Buffer.data()));
  EXPECT_FALSE(m_Source.ReadFrame(-1, m_Buffer.data()));
  EXPECT_EQ(m_Buffer, std::vector<std::uint8_t>(FRAME_SIZE, 0xEE)) << "a refused read leaves the buffer";
}

TEST_F(DvSourceTest, EmptyFileOpensWithNoFrameToRead) {
  const std::string path = m_Folder.File("empty.dv");
  WriteWholeFile(path, "");
  ASSERT_EQ(m_Source.Open(path, true), 0);
  EXPECT_FALSE(m_Source.ReadFrame(0, m_Buffer.data()));
}

TEST_F(DvSourceTest, AFailedOpenLeavesNothingOpen) {
  const std::string good = m_Folder.File("good.dv");
  const std::string odd = m_Folder.File("odd.dv");
  WriteWholeFile(good, Frames(1));
  WriteWholeFile(odd, std::string(FRAME_SIZE + 1, '\0'));
  for (const std::string& failing : {odd, m_Folder.File("absent.dv")}) {
    // Reopened on each pass so that the failing Open has a file and a frame count to clear, once
    // for result 2 and once for result 1.
    ASSERT_EQ(m_Source.Open(good, true), 0);
    EXPECT_NE(m_Source.Open(failing, true), 0);
    EXPECT_FALSE(m_Source.IsOpen());
    EXPECT_EQ(m_Source.GetFrameCount(), 0);
    EXPECT_FALSE(m_Source.ReadFrame(0, m_Buffer.data()));
  }
}

TEST_F(DvSourceTest, CloseIsSafeTwiceAndClearsEverything) {
  const std::string path = m_Folder.File("one.dv");
  WriteWholeFile(path, Frames(1));
  // Closing a source that was never opened must also be harmless.
  m_Source.Close();
  ASSERT_EQ(m_Source.Open(path, true), 0);
  m_Source.Close();
  m_Source.Close();
  EXPECT_FALSE(m_Source.IsOpen());
  EXPECT_EQ(m_Source.GetFrameCount(), 0);
  EXPECT_FALSE(m_Source.ReadFrame(0, m_Buffer.data()));
}

TEST_F(DvSourceTest, AFileCutShortAfterOpeningFailsTheRead) {
  const std::string path = m_Folder.File("cut.dv");
  WriteWholeFile(path, Frames(2));
  ASSERT_EQ(m_Source.Open(path, true), 0);
  // The file now ends 100 bytes into frame 1. Frame 0 is still whole and must stay readable.
  std::filesystem::resize_file(path, FRAME_SIZE + 100);
  EXPECT_TRUE(m_Source.ReadFrame(0, m_Buffer.data()));
  EXPECT_FALSE(m_Source.ReadFrame(1, m_Buffer.data()));
}

// Frame 29826 starts 23296 bytes below 4 GiB and ends above it; frame 29827 starts above it. A 32-bit
// offset or frame product would read elsewhere.
TEST_F(DvSourceTest, FilesBeyondFourGigabytesUseSixtyFourBitOffsets) {
  constexpr std::int32_t FRAMES = 29828;
  // The 64-bit type matters here too: it keeps the products with FRAME_SIZE below from wrapping,
  // and gives the pairs in the list one common type.
  constexpr std::uint64_t STRADDLING = 29826;
  constexpr std::uint64_t BEYOND = 29827;
  constexpr std::uint64_t FOUR_GIB = 1ull << 32;
  const std::string path = m_Folder.File("big.dv");
  {
    std::ofstream out(path, std::ios::binary);
    // Only three bytes are written. The gaps between them read as zeros, so a read from the wrong
    // place does not find its mark.
    for (auto [offset, mark] : {std::pair{STRADDLING * FRAME_SIZE, 'A'}, std::pair{FOUR_GIB, 'B'},
                                std::pair{BEYOND * FRAME_SIZE, 'C'}}) {
      out.seekp(static_cast<std::streamoff>(offset));
      out.put(mark);
    }
  }
  // Extends the file from just past 'C' to the end of the last frame. Without this the length
  // would not be a whole number of frames and Open would return 2. The stream is already closed at
  // this point.
  std::filesystem::resize_file(path, FRAMES * static_cast<std::uint64_t>(FRAME_SIZE));
  ASSERT_EQ(m_Source.Open(path, true), 0);
  EXPECT_EQ(m_Source.GetFrameCount(), FRAMES);
  ASSERT_TRUE(m_Source.ReadFrame(static_cast<std::int32_t>(STRADDLING), m_Buffer.data()));
  EXPECT_EQ(m_Buffer[0], 'A');
  // The index is 23296, the first byte of the frame that lies at 4 GiB.
  EXPECT_EQ(m_Buffer[FOUR_GIB - STRADDLING * FRAME_SIZE], 'B');
  // Cut to 32 bits, this frame's offset would be 120704, which lies inside frame 0 and holds a
  // zero.
  ASSERT_TRUE(m_Source.ReadFrame(static_cast<std::int32_t>(BEYOND), m_Buffer.data()));
  EXPECT_EQ(m_Buffer[0], 'C');
  EXPECT_EQ(m_Buffer[1], 0);
}

TEST_F(DvSourceTest, AviModeWithoutAReaderCannotOpen) {
  const std::string path
 = m_Folder.File("clip.avi");
  // One whole frame would open with true as the second argument, so the failure comes from the
  // mode and not from the length.
  WriteWholeFile(path, Frames(1));
  EXPECT_EQ(m_Source.Open(path, false), 1);
  EXPECT_FALSE(m_Source.IsOpen());
}

}  // namespace
