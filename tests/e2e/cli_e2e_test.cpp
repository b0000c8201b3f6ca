// vintrel-cli end to end: the real program, the real media layer and pictures made by ffmpeg and
// ImageMagick, on sparse 1 GiB card images. Every check goes through the program's own output files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "support/CMemoryDevice.h"
#include "support/TempDir.h"
#include "video/DvFrame.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/bin/vintrel-cli";
constexpr std::uint64_t CLOCK_FILE_SIZE = 884736000;  // 43200 records of 20480 bytes
constexpr int CARD_CLUSTERS = 1308;                   // of a 1 GiB card

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Fixtures shared by the whole program: making them is most of the run time.
struct Fixtures {
  CTempDir folder;
  std::string clips[3];  // raw DV, 3, 4 and 5 frames of different pictures
  std::string type2Avi;  // clips[2]'s frames with their audio in a stream of its own
  std::string hour, minute, second, marker;
};

std::unique_ptr<Fixtures> g_Fixtures;  // its folder goes at the end of the process

// Raw DV through ffmpeg's dv muxer with silent 48 kHz stereo, so that every frame carries its audio
// packs and passes the DV frame test.
void MakeDvClip(const std::string& source, int frames, const std::string& path) {
  ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i " + source + "=size=720x576:rate=25 -f lavfi -i "
                       "anullsrc=r=48000:cl=stereo -t " + std::to_string(frames * 40) + "ms -target pal-dv " + Quote(path)),
            0);
  ASSERT_EQ(std::filesystem::file_size(path), static_cast<std::uint64_t>(frames) * FRAME_SIZE) << path;
}

// A 720 x 576 hand: one opaque bar up from the centre on a see-through background. The picture
// files' fourth byte is a transparency, the inverse of ImageMagick's alpha, hence the negate.
void MakeHand(const std::string& path, const char* colour, int length) {
  std::string type = path.ends_with(".bmp") ? "-define bmp3:alpha=true bmp3:" : "";
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:none -fill '" + std::string(colour) + "' -draw 'rectangle 356," +
                       std::to_string(288 - length) + " 364,288' -channel A -negate +channel " + type + Quote(path)),
            0);
}

// Made once per process, on first use; a fixture that cannot be made fails the test that needs it.
void MakeFixtures() {
  if (g_Fixtures) return;
  auto fixtures = std::make_unique<Fixtures>();
  Fixtures& f = *fixtures;
  const char* sources[3] = {"testsrc", "smptebars", "rgbtestsrc"};
  for (int i = 0; i < 3; ++i) {
    f.clips[i] = f.folder.File("clip" + std::to_string(i + 1) + ".dv");
    MakeDvClip(sources[i], 3 + i, f.clips[i]);
  }
  f.type2Avi = f.folder.File("type2.avi");
  ASSERT_EQ(RunCommand("ffmpeg -v error -y -f dv -i " + Quote(f.clips[2]) + " -map 0 -c copy " + Quote(f.type2Avi)), 0);
  f.hour = f.folder.File("hour.bmp");
  f.minute = f.folder.File("minute.tga");
  f.second = f.folder.File("second.bmp");
  f.marker = f.folder.File("marker.bmp");
  MakeHand(f.hour, "#202080", 120);
  MakeHand(f.minute, "#2050c0", 200);
  MakeHand(f.second, "#e02020", 230);
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:white -fill black -draw 'point 360,288' -type TrueColor bmp3:" +
                       Quote(f.marker)),
            0);
  g_Fixtures = std::move(fixtures);
}

class CliEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first";
    ASSERT_NO_FATAL_FAILURE(MakeFixtures());
    m_Image = m_Folder.File("card.img");
    ASSERT_TRUE(CreateSparseImage(m_Image, ONE_GIB));
  }

  // Runs vintrel-cli in English with its own settings file on the card image.
  int Run(const std::string& arguments, const std::string& image = "") {
    return RunCommand("LC_ALL=C " + Quote(CLI) + " --settings " + Quote(m_Folder.File("cli.ini")) + " --image " +
                      Quote(image.empty() ? m_Image : image) + " " + arguments + " >" + Quote(m_Folder.File("out.txt")) +
                      " 2>" + Quote(m_Folder.File("err.txt")));
  }
  std::string Out() { return ReadWholeFile(m_Folder.File("out.txt")); }
  std::string Err() { return ReadWholeFile(m_Folder.File("err.txt")); }

  // "info" as slot -> "length L start S loop F"; the figures as name -> value.
  std::map<int, std::string> Slots(std::map<std::string, int>* figures = nullptr) {
    EXPECT_EQ(Run("info"), 0) << Err();
    std::map<int, std::string> slots;
    std::string out = Out();
    std::regex slotLine(R"(slot (\d) (length \d+ start \d+ loop \d)[^\n]*)");
    for (std::sregex_iterator it(out.begin(), out.end(), slotLine), end; it != end; ++it) {
      if ((*it)[2].str().rfind("length 0 ", 0) != 0) slots[std::stoi((*it)[1])] = (*it)[2];
    }
    if (figures) {
      std::regex figureLine(R"((\w+) (\d+)\n)");
      for (std::sregex_iterator it(out.begin(), out.end(), figureLine), end; it != end; ++it) {
        (*figures)[(*it)[1]] = std::stoi((*it)[2]);
      }
    }
    return slots;
  }

  // Reads a slot back into a new file and returns its bytes; m_LastReadBack names the file.
  std::string ReadBack(int slot) {
    std::string path = m_Folder.File("back" + std::to_string(++m_ReadBacks) + ".dv");
    m_LastReadBack = path;
    EXPECT_EQ(Run("read-clip " + std::to_string(slot) + " " + Quote(path)), 0) << Err();
    return ReadWholeFile(path);
  }

  bool SameFiles(const std::string& a, const std::string& b) { return RunCommand("cmp -s " + Quote(a) + " " + Quote(b)) == 0; }

  CTempDir m_Folder;
  std::string m_Image;
  int m_ReadBacks = 0;
  std::string m_LastReadBack;
};

TEST_F(CliEndToEnd, ClipsGoOnTheCardAndComeBackByteForByte) {
  const Fixtures& f = *g_Fixtures;
  ASSERT_EQ(Run("format --yes"), 0) << Err();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Run("write-clip " + std::to_string(i + 1) + " " + Quote(f.clips[i])), 0) << Err();
  // A type-2 AVI is written with its frames as they are, or converted to raw DV first.
  ASSERT_EQ(Run("write-clip 4 " + Quote(f.type2Avi)), 0) << Err();
  std::string converted = m_Folder.File("converted.dv");
  ASSERT_EQ(Run("open-clip " + Quote(f.type2Avi) + " --convert " + Quote(converted) + " --yes"), 0) << Err();
  ASSERT_EQ(Run("open-clip " + Quote(converted)), 0) << Err();
  EXPECT_EQ(Out().rfind("frames 5\nseparate_audio 0\n", 0), 0u) << Out();
  ASSERT_EQ(Run("write-clip 5 " + Quote(converted)), 0) << Err();

  std::map<std::string, int> figures;
  EXPECT_EQ(Slots(&figures), (std::map<int, std::string>{{1, "length 4 start 0 loop 0"},
                                                         {2, "length 5 start 4 loop 0"},
                                                         {3, "length 6 start 9 loop 0"},
                                                         {4, "length 6 start 15 loop 0"},
                                                         {5, "length 6 start 21 loop 0"}}));
  EXPECT_EQ(figures["directory_valid"], 1);
  EXPECT_EQ(figures["total_clusters"], CARD_CLUSTERS);
  EXPECT_EQ(figures["free_clusters"], CARD_CLUSTERS - 27);
  EXPECT_NE(Out().find("slot 1 length 4 start 0 loop 0 date "), std::string::npos);
  EXPECT_NE(Out().find("title clip1\n"), std::string::npos) << Out();
  EXPECT_NE(Out().find("title type2\n"), std::string::npos) << Out();

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReadBack(i + 1) == ReadWholeFile(f.clips[i])) << "slot " << i + 1;
  EXPECT_TRUE(ReadBack(4) == ReadWholeFile(f.clips[2])) << "the AVI's frames are those it was made from";
  EXPECT_TRUE(ReadBack(5) == ReadWholeFile(converted));

  // Moving changes the directory and the title frames only: the frames stay where they are.
  ASSERT_EQ(Run("move 2 6"), 0) << Err();
  ASSERT_EQ(Run("move 1 3"), 0) << Err();
  ASSERT_EQ(Run("loop 3 on"), 0) << Err();
  ASSERT_EQ(Run("delete 4 --yes"), 0) << Err();
  EXPECT_EQ(Slots(&figures), (std::map<int, std::string>{{1, "length 6 start 9 loop 0"},
                                                         {3, "length 4 start 0 loop 1"},
                                                         {5, "length 6 start 21 loop 0"},
                                                         {6, "length 5 start 4 loop 0"}}));
  EXPECT_EQ(figures["free_clusters"], CARD_CLUSTERS - 21);
  EXPECT_TRUE(ReadBack(3) == ReadWholeFile(f.clips[0]));
  EXPECT_TRUE(ReadBack(6) == ReadWholeFile(f.clips[1]));
  EXPECT_TRUE(ReadBack(1) == ReadWholeFile(f.clips[2]));
}

// A clip that fits in no gap makes the card compact first; every clip survives the move.
TEST_F(CliEndToEnd, AClipTooLongForAnyGapCompactsTheCard) {
  const Fixtures& f = *g_Fixtures;
  ASSERT_EQ(Run("format --yes"), 0) << Err();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Run("write-clip " + std::to_string(i + 1) + " " + Quote(f.clips[i])), 0) << Err();
  ASSERT_EQ(Run("delete 2 --yes"), 0) << Err();  // a 5-cluster gap at cluster 4

  // Raw DV is frames back to back: copies of a clip make a long one that needs all the free space.
  int frames = CARD_CLUSTERS - 4 - 6 - 1;
  std::string longClip = m_Folder.File("long.dv");
  {
    std::string one = ReadWholeFile(f.clips[0]);
    std::FILE* file = std::fopen(longClip.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (int written = 0; written < frames; written += 3) {
      std::size_t count = static_cast<std::size_t>(std::min(3, frames - written)) * FRAME_SIZE;
      ASSERT_EQ(std::fwrite(one.data(), 1, count, file), count);
    }
    ASSERT_EQ(std::fclose(file), 0);
  }
  ASSERT_EQ(Run("write-clip 5 " + Quote(longClip)), 0) << Err();
  std::map<std::string, int> figures;
  EXPECT_EQ(Slots(&figures), (std::map<int, std::string>{{1, "length 4 start 0 loop 0"},
                                                         {3, "length 6 start 4 loop 0"},
                                                         {5, "length " + std::to_string(frames + 1) + " start 10 loop 0"}}));
  EXPECT_EQ(figures["free_clusters"], 0);
  EXPECT_TRUE(ReadBack(3) == ReadWholeFile(f.clips[2])) << "the moved clip";
  ReadBack(5);
  EXPECT_TRUE(SameFiles(m_LastReadBack, longClip));

  // The card is full: one more clip does not fit and nothing changes.
  EXPECT_EQ(Run("write-clip 6 " + Quote(f.clips[0])), 1);
  EXPECT_NE(Err().find("Not enough room for copy!"), std::string::npos) << Err();
}

// One clock made at precision 60, copied to a file, written onto a second card, copied back.
TEST_F(CliEndToEnd, ClockFromPicturesToCardToFileAndBack) {
  const Fixtures& f = *g_Fixtures;
  ASSERT_EQ(Run("format --yes"), 0) << Err();
  ASSERT_EQ(Run("create-clock " + Quote(f.hour) + " " + Quote(f.minute) + " " + Quote(f.second) + " " + Quote(f.marker) +
                " --precision 60 --yes"),
            0)
      << Err();
  std::string preview = m_Folder.File("preview.png");
  ASSERT_EQ(Run("clock-preview " + Quote(preview)), 0) << Err();
  EXPECT_GT(std::filesystem::file_size(preview), 0u);

  std::string clock = m_Folder.File("made.clk");
  ASSERT_EQ(Run("read-clock " + Quote(clock)), 0) << Err();
  ASSERT_EQ(std::filesystem::file_size(clock), CLOCK_FILE_SIZE);

  // A clip and a format on the first card leave its clock alone.
  ASSERT_EQ(Run("write-clip 1 " + Quote(f.clips[0])), 0) << Err();
  ASSERT_EQ(Run("format --yes"), 0) << Err();
  std::string again = m_Folder.File("again.clk");
  ASSERT_EQ(Run("read-clock " + Quote(again)), 0) << Err();
  EXPECT_TRUE(SameFiles(clock, again));
  std::filesystem::remove(again);

  std::string other = m_Folder.File("other.img");
  ASSERT_TRUE(CreateSparseImage(other, ONE_GIB));
  ASSERT_EQ(Run("format --yes", other), 0) << Err();
  EXPECT_EQ(Run("write-clock " + Quote(clock), other), 1) << "asked, answered No";
  ASSERT_EQ(Run("write-clock " + Quote(clock) + " --yes", other), 0) << Err();
  std::string copied = m_Folder.File("copied.clk");
  ASSERT_EQ(Run("read-clock " + Quote(copied), other), 0) << Err();
  EXPECT_TRUE(SameFiles(clock, copied));
}
}  // namespace
