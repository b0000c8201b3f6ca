/*
 * Checks the load-picture and find-centre commands of vintrel-cli against pictures that
 * ImageMagick's convert draws for each case. A test makes its input in the fixture's folder, runs
 * the program through RunPictureCli, then compares the exit status, the captured text and any PNG
 * written.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "support/TempDir.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/bin/vintrel-cli";

// Runs vintrel-cli in English with its own settings file; stdout and stderr land in files of the folder.
int RunPictureCli(const CTempDir& folder, const std::string& arguments) {
  return RunCommand("LC_ALL=C '" + CLI + "' --settings '" + folder.File("cli.ini") + "' " + arguments + " >'" +
                    folder.File("out.txt") + "' 2>'" + folder.File("err.txt") + "'");
}
}  // namespace

class PictureCli : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first"; }
  // googletest builds a new fixture for each test, so none sees files left by another.
  CTempDir m_Folder;
};

TEST_F(PictureCli, LoadPictureWritesTransparencyAsAlpha) {
  std::string bmp = m_Folder.File("hand.bmp");
  // The fourth byte of this file is 127, which the reader takes as transparency 127.
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:'rgba(255,0,0,0.5)' -alpha on -define bmp3:alpha=true bmp3:" + bmp), 0);
  std::string png = m_Folder.File("hand.png");
  ASSERT_EQ(RunPictureCli(m_Folder, "load-picture '" + bmp + "' '" + png + "'"), 0) << ReadWholeFile(m_Folder.File("err.txt"));
  QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.width(), 720);
  ASSERT_EQ(image.height(), 576);
  // Alpha is 255 minus transparency: 127 becomes 128. This is the last pixel of the last row, so
  // the picture has to be filled right to its corner.
  EXPECT_EQ(image.pixel(719, 575), qRgba(255, 0, 0, 128));
}

TEST_F(PictureCli, LoadPictureRefusesOtherSizes) {
  std::string tga = m_Folder.File("small.tga");
  ASSERT_EQ(RunCommand("convert -size 640x480 xc:white -type TrueColor " + tga), 0);
  EXPECT_EQ(RunPictureCli(m_Folder, "load-picture '" + tga + "' '" + m_Folder.File("x.png") + "'"), 1);
  EXPECT_NE(ReadWholeFile(m_Folder.File("err.txt")).find("Invalid image file dimensions:"), std::string::npos);
  // The refusal must also leave no output file behind.
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("x.png")));
}

TEST_F(PictureCli, FindCentre) {
  std::string marker = m_Folder.File("marker.bmp");
  // One black pixel on white has a single possible centre, so the printed coordinates can be
  // compared exactly.
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:white -fill black -draw 'point 360,288' -type TrueColor bmp3:" + marker), 0);
  EXPECT_EQ(RunPictureCli(m_Folder, "find-centre '" + marker + "'"), 0);
  EXPECT_EQ(ReadWholeFile(m_Folder.File("out.txt")), "360 288\n");

  std::string blank = m_Folder.File("blank.bmp");
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:white -type TrueColor bmp3:" + blank), 0);
  EXPECT_EQ(RunPictureCli(m_Folder, "find-centre '" + blank + "'"), 1);
  // The shell empties out.txt at the start of each run, so the earlier "360 288" can't linger
  // here; a failed search prints nothing to stdout.
  EXPECT_EQ(ReadWholeFile(m_Folder.File("out.txt")), "");
  EXPECT_NE(ReadWholeFile(m_Folder.File("err.txt")).find("Can't determine hands center point!"), std::string::npos);
}
