// The platform's file system through the program's file class: atomic replacement, the targets it
// refuses (no regular file, an open card), a killed writer, the temporary files such writers leave.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "video/CDataFile.h"

namespace {

// Member order matters: m_Path needs m_Folder, and m_File needs the files object of m_FileSystem.
// Destruction runs backwards, so m_File goes before the folder it works in.
class DataFileTest : public ::testing::Test {
protected:
  CTempDir m_Folder;
  std::string m_Path = m_Folder.File("data.bin");
  CTestFiles m_FileSystem;
  CDataFile m_File{m_FileSystem.files};

  // Sorted because directory_iterator gives no fixed order. Hidden names are listed too, so a
  // leftover temporary file makes a comparison fail.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DataFileTest, ReadExactOfNothingTouchesNothing) {
  // Not even an open file is needed.
  EXPECT_NO_THROW(m_File.ReadExact(nullptr, 0));
  WriteWholeFile(m_Path, "0123456789");
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  m_File.Seek(4);
  EXPECT_NO_THROW(m_File.ReadExact(nullptr, 0));
  char next = 0;
  // One real read shows where the position is: after Seek(4) in "0123456789" the next byte must be
  // '4'.
  m_File.ReadExact(&next, 1);
  EXPECT_EQ(next, '4') << "the position did not move";
}

TEST_F(DataFileTest, ShortReadRaisesTheReadFault) {
  WriteWholeFile(m_Path, std::string(20, 'x'));
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  char buffer[10];
  // From 16 only 4 of the 20 bytes are left, so a request for 10 cannot be met in full.
  m_File.Seek(16);
  try {
    m_File.ReadExact(buffer, sizeof(buffer));
    FAIL() << "no exception";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.GetOsError(), READ_FAULT_ERROR);
    // Pins the number as well as the name, so changing the constant fails here.
    EXPECT_EQ(READ_FAULT_ERROR, 30);
  }
  // 10 + 10 = 20 ends exactly at the end of the file. It also shows that the object still reads
  // after the exception.
  m_File.Seek(10);
  EXPECT_NO_THROW(m_File.ReadExact(buffer, sizeof(buffer))) << "exactly up to the end is whole";
}

TEST_F(DataFileTest, AWrittenFileReplacesItsTargetOnlyWhenCommitted) {
  WriteWholeFile(m_Path, "old contents");
  ::chmod(m_Path.c_str(), 0640);
  ASSERT_TRUE(m_File.OpenFile(m_Path, true));
  // The length is that of the new, still empty contents, not the 12 bytes of the target.
  EXPECT_EQ(m_File.GetLength(), 0u);
  m_File.Write("new", 3);
  EXPECT_EQ(ReadWholeFile(m_Path), "old contents") << "nothing replaced before the commit";
  ASSERT_TRUE(m_File.Commit());
  EXPECT_FALSE(m_File.IsOpen());
  EXPECT_EQ(ReadWholeFile(m_Path), "new");
  struct stat status {};
  ASSERT_EQ(::stat(m_Path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

  // Abandoned (an abort or a failure): the target stays, and no temporary file is left beside it.
  ASSERT_TRUE(m_File.OpenFile(m_Path, true));
  m_File.Write("half", 4);
  // Close without Commit drops the data. The next open does the same for a target that never
  // existed, which must then not appear at all.
  m_File.Close();
  ASSERT_TRUE(m_File.OpenFile(m_Folder.File("fresh.bin"), true));
  m_File.Close();
  EXPECT_EQ(ReadWholeFile(m_Path), "new");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"data.bin"});
}

TEST_F(DataFileTest, RefusesTargetsThatAreNotRegularFilesOrTheCard) {
  std::string fifo = m_Folder.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string card = m_Folder.File("card.img");
  WriteWholeFile(card, "card bytes");
  struct stat cardStatus {};
  ASSERT_EQ(::stat(card.c_str(), &cardStatus), 0);
  std::string cardLink = m_Folder.File("card-link.img");
  std::filesystem::create_symlink(card, cardLink);
  // The card is registered by device and inode, not by path, which is why the link to it is
  // refused as well.
  m_FileSystem.cards.Add(cardStatus.st_dev, cardStatus.st_ino);
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {{fifo, "a named pipe (opening it would block)"},
                        {"/dev/null", "a device node"},
                        {m_Folder.Path().string(), "a folder"},
                        {card, "the open card"},
                        {cardLink, "the open card through a link"}};
  for (const Case& c : cases) {
    // Cleared so that the EINVAL checked below comes from this OpenFile and not from an earlier
    // row.
    errno = 0;
    EXPECT_FALSE(m_File.OpenFile(c.path, true)) << c.why;
    EXPECT_EQ(errno, EINVAL) << c.why;
    // The one-call helper must refuse the same targets. For the card this also guards the contents
    // compared after the loop.
    EXPECT_FALSE(WriteWholeFile(m_FileSystem.files, c.path, "x", 1)) << c.why;
  }
  EXPECT_TRUE(m_FileSystem.cards.Holds(cardLink));
  EXPECT_EQ(ReadWholeFile(card), "card bytes");
  // Takes the same device and inode pair that was added; from then on the same path may be
  // written.
  m_FileSystem.cards.Remove(cardStatus.st_dev, cardStatus.st_ino);
  EXPECT_FALSE(m_FileSystem.cards.Holds(card));
  EXPECT_TRUE(WriteWholeFile(m_FileSystem.files, card, "x", 1)) << "a closed card image is an ordinary file again";
}

// Replacement has to happen at the file behind the link. Renaming new contents over the link's own
// path would turn it into a regular file and leave real.bin at "old".
TEST_F(DataFileTest, ALinkedTargetKeepsItsLink) {
  std::string real = m_Folder.File("real.bin");
  WriteWholeFile(real, "old");
  std::string link = m_Folder.File("link.bin");
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(WriteWholeFile(m_FileSystem.files, link, "fresh", 5));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(real), "fresh");
}

TEST_F(DataFileTest, AKilledWriterLeavesTheTargetWholeAndNothingBeside) {
  WriteWholeFile(m_Path, "whole");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CDataFile file(m_FileSystem.files);
    // Exit codes 3 and 4 mark a failed open and a survived kill. Either one fails the WIFSIGNALED
    // check, which prints the raw status.
    if (!file.OpenFile(m_Path, true)) ::_exit(3);
    // 1 << 16 is 65536 bytes, written but never committed when the signal strikes.
    std::string block(1 << 16, 'k');
    file.Write(block.data(), block.size());
    ::raise(SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(ReadWholeFile(m_Path), "whole");
  // No write has started in the folder since the kill, so the absence of leftovers is not the work
  // of a later cleanup.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"data.bin"});
}

// Only this program's own temporary files, left by a writer that is gone, are removed when the next
// write into their folder starts.
TEST_F(DataFileTest, TheNextWriteIntoAFolderRemovesTheTemporaryFilesKilledWritersLeft) {
  struct Case {
    const char* name;
    const char* bytes;
    bool removed;
    const char* why;
  };
  // The near misses mark the limits of the name pattern: a leading dot, a name, the tag, then
  // exactly six characters. "m4N5" has four.
  const std::vector<Case> cases = {
      {".clip.dv.vintrel-a1B2c3", "frames", true, "left by a killed writer"},
      {".held.dv.vintrel-d4E5f6", "frames", false, "a writer at work holds it"},
      {".new.dv.vintrel-g7H8i9", "", false, "empty and new: a writer may be about to take it"},
      {".notes.txt.backup", "mine", false, "the user's hidden file"},
      {".vintrel-j1K2l3", "x", false, "no name before the tag"},
      {".odd.dv.vintrel-m4N5", "x", false, "not six letters"},
  };
  for (const Case& item : cases) WriteWholeFile(m_Folder.File(item.name), item.bytes);
  // Plays the writer at work. A flock belongs to the open file description, so it conflicts with a
  // lock tried through another descriptor even inside this one process.
  int writer = ::open(m_Folder.File(".held.dv.vintrel-d4E5f6").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  // This write to data.bin triggers the cleanup; the planted names are not otherwise touched.
  ASSERT_TRUE(WriteWholeFile(m_FileSystem.files, m_Path, "fresh", 5));
  for (const Case& item : cases) {
    EXPECT_EQ(std::filesystem::exists(m_Folder.File(item.name)), !item.removed) << item.why;
  }
  ::close(writer);
}

TEST_F(DataFileTest, EmptyFilesHaveTheirLength) {
  ASSERT_TRUE(WriteEmptyFile(m_FileSystem.files, m_Path, 3u << 20));
  // 3u << 20 is 3145728 bytes. The four bytes read at 1 MiB check that the inside of the file
  // reads as zeros.
  EXPECT_EQ(std::filesystem::file_size(m_Path), 3u << 20);
  EXPECT_EQ(ReadFileRange(m_Path, 1u << 20, 4), std::string(4, '\0'));
}

TEST_F(DataFileTest, OpenFailuresAreResults) {
  EXPECT_FALSE(m_File.OpenFile(m_Folder.File("absent.bin"), false));
  // A missing parent folder fails at the open, with false and no exception, and is not created on
  // the way.
  EXPECT_FALSE(m_File.OpenFile(m_Folder.File("no/such/folder.bin"), true));
  EXPECT_FALSE(m_File.IsOpen());
}

TEST_F(DataFileTest, ReadingLeavesOthersFreeToReadAndWrite) {
  WriteWholeFile(m_Path, "abcd");
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  {
    // in together with out opens without truncating; out alone would empty the file and the "cd"
    // would be lost.
    std::ofstream other(m_Path, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(other);
    other.write("XY", 2);
  }
  EXPECT_EQ(ReadWholeFile(m_Path), "XYcd");
  char buffer[4];
  // m_File was opened before the change and still reads "XYcd": opening for reading neither locks
  // others out nor takes a copy of the contents.
  m_File.ReadExact(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "XYcd");
}

TEST_F(DataFileTest, WriteToAFileOpenForReadingRaises) {
  WriteWholeFile(m_Path, "abcd");
  ASSERT_TRUE(m_File.OpenFile(m_Path, false));
  // Writing in the wrong mode is raised as an exception, whereas failed opens come back as false.
  EXPECT_THROW(m_File.Write("x", 1), CFileException);
  EXPECT_EQ(ReadWholeFile(m_Path), "abcd");
}

TEST_F(DataFileTest, FilePathIsStoredUnchanged) {
  // The ".." is neither resolved nor checked, and no such file has to exist.
  m_File.SetFilePath("relative/../name.dv");
  EXPECT_EQ(m_File.GetFilePath(), "relative/../name.dv");
}

}  // namespace
