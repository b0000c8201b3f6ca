#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/CMemoryProfile.h"
#include "card/CDisk.h"
#include "platform/CInstanceLock.h"
#include "platform/CLinuxDriveAccess.h"
#include "support/CMemoryDevice.h"
#include "support/TempDir.h"
#include "ui/DemoCard.h"

namespace {
// Drives of an empty machine: no disks at all, so only images from "Cards" give cards.
class DemoCardTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(m_Dir.Path() / "sys" / "block");
    std::filesystem::create_directories(m_Dir.Path() / "dev");
  }
  CMemoryProfile m_Profile;
  CTempDir m_Dir;
  CLinuxDriveAccess m_Drives{m_Dir.File("sys"), m_Dir.File("dev"), "sda"};
  std::string m_Path = m_Dir.File("data/vintrel/demo-card.img");
};

TEST_F(DemoCardTest, WithoutAnyCardASparseFormattedImageBecomesDriveOne) {
  ASSERT_TRUE(PrepareDemoCard(m_Drives, m_Path));
  EXPECT_EQ(m_Profile.GetString("Cards", "Image1", ""), m_Path);
  EXPECT_EQ(std::filesystem::file_size(m_Path), DEMO_CARD_BYTES);
  struct stat info {};
  ASSERT_EQ(stat(m_Path.c_str(), &info), 0);
  EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, DEMO_CARD_BYTES / 100);  // sparse
  CDisk disk(&m_Drives);
  ASSERT_EQ(disk.Open(0), OPEN_OK);
  EXPECT_TRUE(disk.ReadFAT());
  EXPECT_TRUE(disk.m_DirectoryValid);
}

TEST_F(DemoCardTest, ALaterStartKeepsTheImageAndItsClips) {
  ASSERT_TRUE(PrepareDemoCard(m_Drives, m_Path));
  {
    CDisk disk(&m_Drives);
    ASSERT_EQ(disk.Open(0), OPEN_OK);
    ASSERT_TRUE(disk.ReadFAT());
    disk.m_Slots[1].length = 3;
    ASSERT_TRUE(disk.WriteFAT());
  }
  // The user dropped the setting but kept the file: it is named again, not reformatted.
  m_Profile.WriteString("Cards", "Image1", "");
  ASSERT_TRUE(PrepareDemoCard(m_Drives, m_Path));
  CDisk disk(&m_Drives);
  ASSERT_EQ(disk.Open(0), OPEN_OK);
  ASSERT_TRUE(disk.ReadFAT());
  EXPECT_EQ(disk.m_Slots[1].length, 3);
}

TEST_F(DemoCardTest, NoDemoWhenACardOrAnImageIsThere) {
  m_Profile.WriteString("Cards", "Image4", m_Dir.File("mine.img"));
  EXPECT_FALSE(PrepareDemoCard(m_Drives, m_Path));
  EXPECT_FALSE(std::filesystem::exists(m_Path));
  m_Profile.WriteString("Cards", "Image4", "");
  CImageDrives cardReader;
  std::string card = m_Dir.File("card.img");
  ASSERT_TRUE(CreateSparseImage(card, ONE_GIB));
  cardReader.m_Open = [&](int drive) { return drive == 3 ? OpenImageDevice(card) : nullptr; };
  EXPECT_FALSE(PrepareDemoCard(cardReader, m_Path));
  EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST(StartupTest, ASecondCopyEndsAtOnceWithoutAWindow) {
  std::string program = std::string(VINTREL_BINARY_DIR) + "/bin/vintrel";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "vintrel is not built";
  CTempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  CInstanceLock first;
  ASSERT_TRUE(first.Acquire());
  // Were the lock not honoured, the window would run until the timeout kills it (status 124).
  int status = RunCommand("XDG_RUNTIME_DIR=" + runtime.Path().string() +
                          " QT_QPA_PLATFORM=offscreen timeout 20 " + program + " >/dev/null 2>&1");
  EXPECT_EQ(status, 0);
}
}  // namespace
