/*
 * Runs the built vintrel-cli through the shell and checks its exit status, its captured output and
 * the files it writes. One test takes a picture drawn by ImageMagick through encode-picture and
 * back through decode-record; the other covers missing inputs, a missing argument and a record of
 * the wrong size. RunCodecCli overwrites out.txt and err.txt on each run, so read them before
 * running the next command.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "support/TempDir.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/bin/vintrel-cli";

int RunCodecCli(const CTempDir& folder, const std::string& arguments) {
  return RunCommand("LC_ALL=C '" + CLI + "' --settings '" + folder.File("cli.ini") + "' " + arguments + " >'" +
                    folder.File("out.txt") + "' 2>'" + folder.File("err.txt") + "'");
}
}  // namespace

class CodecCli : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first"; }
  std::string Quoted(const std::string& name) const { return "'" + m_Folder.File(name) + "'"; }
  CTempDir m_Folder;
};

TEST_F(CodecCli, EncodesAPictureAndDecodesItBack) {
  // A 32-bit BMP whose fourth byte is the transparency: clear everywhere but an opaque red bar.
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:'rgba(0,0,0,0)' -fill 'rgba(255,0,0,1)' -draw 'rectangle 300,200 340,260'"
                       " -channel A -negate +channel -define bmp3:alpha=true bmp3:" + Quoted("hand.bmp")), 0);
  ASSERT_EQ(RunCodecCli(m_Folder, "encode-picture " + Quoted("hand.bmp") + " " + Quoted("hand.rec")), 0)
      << ReadWholeFile(m_Folder.File("err.txt"));
  std::string record = ReadWholeFile(m_Folder.File("hand.rec"));
  ASSERT_EQ(record.size(), 20480u);
  EXPECT_EQ(record.substr(0, 4), std::string("\x47\x40\x01\x10", 4));
  int chunks = std::stoi(ReadWholeFile(m_Folder.File("out.txt")));
  // A negative count would become a huge search offset below, where nothing is found and the
  // padding check would pass.
  ASSERT_GT(chunks, 0);
  // With 10 chunks, bytes 3800 to 20479 all have to be 0xFF.
  EXPECT_EQ(record.find_first_not_of('\xFF', 380 * chunks), std::string::npos) << "0xFF from 380 n on";

  ASSERT_EQ(RunCodecCli(m_Folder, "decode-record " + Quoted("hand.rec") + " " + Quoted("hand.png")), 0)
      << ReadWholeFile(m_Folder.File("err.txt"));
  QImage image(QString::fromStdString(m_Folder.File("hand.png")));
  // A PNG that can't be loaded gives a null image of size 0x0, so this stops the test before any
  // pixel is read.
  ASSERT_EQ(image.size(), QSize(720, 576));
  // Well inside the bar: 20 pixels from its sides, 30 from its top and bottom.
  QRgb bar = image.pixel(320, 230);
  EXPECT_GT(qRed(bar), 240);
  EXPECT_LT(qGreen(bar) + qBlue(bar), 16);
  EXPECT_GT(qAlpha(bar), 240) << "opaque: transparency near 0 is alpha near 255";
  EXPECT_EQ(image.pixel(10, 10), qRgba(0, 0, 0, 0)) << "clear";
}

TEST_F(CodecCli, FailuresAndOddRecords) {
  EXPECT_EQ(RunCodecCli(m_Folder, "encode-picture " + Quoted("missing.tga") + " " + Quoted("x.rec")), 1);
  EXPECT_NE(ReadWholeFile(m_Folder.File("err.txt")).find("Error opening file:"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("x.rec")));
  // One path instead of two is a usage error, status 2; a file that can't be opened gives 1.
  EXPECT_EQ(RunCodecCli(m_Folder, "encode-picture " + Quoted("only-one")), 2);
  EXPECT_EQ(RunCodecCli(m_Folder, "decode-record " + Quoted("missing.rec") + " " + Quoted("x.png")), 1);

  // A short file of garbage decodes like a damaged record: a clear picture, and a warning.
  WriteWholeFile(m_Folder.File("short.rec"), std::string("\x47garbage", 8));
  ASSERT_EQ(RunCodecCli(m_Folder, "decode-record " + Quoted("short.rec") + " " + Quoted("short.png")), 0);
  EXPECT_NE(ReadWholeFile(m_Folder.File("err.txt")).find("is not 20480 bytes"), std::string::npos);
  QImage image(QString::fromStdString(m_Folder.File("short.png")));
  ASSERT_EQ(image.size(), QSize(720, 576));
  EXPECT_EQ(image.pixel(360, 288), qRgba(0, 0, 0, 0));
}
