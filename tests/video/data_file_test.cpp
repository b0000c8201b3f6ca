/*
 * Runs CDataFile against real files in a temporary folder. The tests put known bytes on disk, go
 * through one shared m_File, then look at the bytes, the position or the error that comes out.
 * Failing to open is expected as a false result, while a failed read or write is expected as a
 * CFileException.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"
#include "video/CDataFile.h"

namespace {

class DataFileTest : public ::testing::Test {
protected:
  CTempDir m_Folder;
  // Initialised from m_Folder, so it must stay declared after it.
  std::string m_Path = m_Folder.File("data.bin");
  CDataFile m_File;
};

TEST_F(DataFileTest, ReadExactOfNothingTouchesNothing) {
  // Not even an open file is needed.
  EXPECT_NO_THROW(m_File.ReadExact(nullptr, 0));
  WriteWholeFile(m_Path, "0123456789");
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  // Each digit equals its own offset, so the byte read next names the position.
  m_File.Seek(4);
  EXPECT_NO_THROW(m_File.ReadExact(nullptr, 0));
  char next = 0;
  m_File.ReadExact(&next, 1);
  EXPECT_EQ(next, '4') << "the position did not move";
}

TEST_F(DataFileTest, ShortReadRaisesTheReadFault) {
  WriteWholeFile(m_Path, std::string(20, 'x'));
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  char buffer[10];
  // Leaves 4 of the 20 bytes for a request of 10.
  m_File.Seek(16);
  try {
    m_File.ReadExact(buffer, sizeof(buffer));
    FAIL() << "no exception";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.GetOsError(), READ_FAULT_ERROR);
    EXPECT_EQ(READ_FAULT_ERROR, 30);
  }
  m_File.Seek(10);
  EXPECT_NO_THROW(m_File.ReadExact(buffer, sizeof(buffer))) << "exactly up to the end is whole";
}

TEST_F(DataFileTest, OpenForWriteCreatesOrEmpties) {
  WriteWholeFile(m_Path, "old contents");
  ASSERT_TRUE(m_File.OpenFile(m_Path, true));
  EXPECT_EQ(m_File.GetLength(), 0u);
  m_File.Write("new", 3);
  m_File.Close();
  EXPECT_EQ(ReadWholeFile(m_Path), "new");
  ASSERT_TRUE(m_File.OpenFile(m_Folder.File("fresh.bin"), true));
  EXPECT_TRUE(std::filesystem::exists(m_Folder.File("fresh.bin")));
}

TEST_F(DataFileTest, OpenFailuresAreResults) {
  EXPECT_FALSE(m_File.OpenFile(m_Folder.File("absent.bin"), false));
  // Opening for write creates a file but not its parent folders.
  EXPECT_FALSE(m_File.OpenFile(m_Folder.File("no/such/folder.bin"), true));
  EXPECT_FALSE(m_File.IsOpen());
}

TEST_F(DataFileTest, ReadingLeavesOthersFreeToReadAndWrite) {
  WriteWholeFile(m_Path, "abcd");
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  {
    // With in and out together the existing bytes stay; out alone would empty the file. The inner
    // scope closes the stream, so its two bytes are on disk before the checks.
    std::ofstream other(m_Path, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(other);
    other.write("XY", 2);
  }
  EXPECT_EQ(ReadWholeFile(m_Path), "XYcd");
  char buffer[4];
  m_File.ReadExact(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "XYcd");
}

TEST_F(DataFileTest, WriteToAFileOpenForReadingRaises) {
  WriteWholeFile(m_Path, "abcd");
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  EXPECT_THROW(m_File.Write("x", 1), CFileException);
  EXPECT_EQ(ReadWholeFile(m_Path), "abcd");
}

TEST_F(DataFileTest, FilePathIsStoredUnchanged) {
  m_File.SetFilePath("relative/../name.dv");
  EXPECT_EQ(m_File.GetFilePath(), "relative/../name.dv");
}

}  // namespace
