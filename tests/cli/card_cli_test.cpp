// The card commands through vintrel-cli on a sparse image standing for drive 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ByteOrder.h"
#include "support/CMemoryDevice.h"
#include "support/TempDir.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/src/cli/vintrel-cli";

class CardCli : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first";
    ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), ONE_GIB));
  }
  int Run(const std::string& arguments) {
    return RunCommand("LC_ALL=C '" + CLI + "' --settings '" + m_Folder.File("cli.ini") + "' --image '" +
                      m_Folder.File("card.img") + "' " + arguments + " >'" + m_Folder.File("out.txt") + "' 2>'" +
                      m_Folder.File("err.txt") + "'");
  }
  std::string Out() { return ReadWholeFile(m_Folder.File("out.txt")); }
  std::string Err() { return ReadWholeFile(m_Folder.File("err.txt")); }
  CTempDir m_Folder;
};
}  // namespace

TEST_F(CardCli, ListsTheImageAsTheSelectedCard) {
  ASSERT_EQ(Run("cards"), 0) << Err();
  EXPECT_EQ(Out(), "* 0 CARD1  (1024 MB)\n");
}

TEST_F(CardCli, FormatAsksAndInfoShowsTheResult) {
  ASSERT_EQ(Run("info"), 0) << Err();
  EXPECT_EQ(Out(), "directory_valid 0\ncapacity_mb 1024\ntotal_clusters 1308\nfree_clusters 0\n");

  EXPECT_EQ(Run("format"), 1);
  EXPECT_NE(Err().find("Format memory card? [no: use --yes]"), std::string::npos) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_NE(Out().find("directory_valid 0"), std::string::npos);

  ASSERT_EQ(Run("format --yes"), 0) << Err();
  EXPECT_NE(Err().find("Formatting complete."), std::string::npos) << Err();
  ASSERT_EQ(Run("info"), 0);
  std::string expected = "directory_valid 1\ncapacity_mb 1024\ntotal_clusters 1308\nfree_clusters 1308\n";
  for (int slot = 0; slot < 9; ++slot) expected += "slot " + std::to_string(slot) + " length 0 start 0 loop 0\n";
  EXPECT_EQ(Out(), expected);
}

TEST_F(CardCli, TooSmallCardIsNotFormatted) {
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), 1728283ull * 512));
  EXPECT_EQ(Run("--yes format"), 1);
  EXPECT_NE(Err().find("too small"), std::string::npos) << Err();
}

TEST_F(CardCli, ThumbnailOfAnEmptySlotIsBlackNinetyBySeventyTwo) {
  EXPECT_EQ(Run("thumbnail 1 '" + m_Folder.File("t.png") + "'"), 1);  // not formatted
  ASSERT_EQ(Run("--yes format"), 0) << Err();
  EXPECT_EQ(Run("thumbnail 9 '" + m_Folder.File("t.png") + "'"), 2);
  ASSERT_EQ(Run("thumbnail 1 '" + m_Folder.File("t.png") + "'"), 0) << Err();
  std::string png = ReadWholeFile(m_Folder.File("t.png"));
  ASSERT_GT(png.size(), 24u);
  const auto* header = reinterpret_cast<const std::uint8_t*>(png.data());
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(ReadBig32(header + 16), 90u);  // IHDR width and height
  EXPECT_EQ(ReadBig32(header + 20), 72u);
}
