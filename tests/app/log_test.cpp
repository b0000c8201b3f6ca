/*
 * Runs CLog against a real file in a temporary folder, with its settings in memory. A test sets
 * Debug/Log, logs, reads the file back and lets Messages split it, which also checks the form of
 * each line. The log decides at its first call whether it is on, so a later change of the setting
 * counts only after ResetDecision.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "CMemoryProfile.h"
#include "app/Log.h"
#include "support/TempDir.h"

namespace {

// The message group excludes CR and LF, so one match cannot run over two lines.
const std::regex LINE(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d - ([^\r\n]*)\r\n)");

// Splits a log into its messages, failing on any line that is not stamp, message, CR LF.
std::vector<std::string> Messages(const std::string& log) {
  std::vector<std::string> messages;
  auto begin = std::sregex_iterator(log.begin(), log.end(), LINE);
  std::size_t covered = 0;
  for (auto match = begin; match != std::sregex_iterator(); ++match) {
    // The iterator searches and would silently skip text that does not fit; comparing each match
    // with the end of the one before exposes such a gap.
    EXPECT_EQ(static_cast<std::size_t>(match->position()), covered) << "malformed text before a line";
    covered = static_cast<std::size_t>(match->position() + match->length());
    messages.push_back((*match)[1]);
  }
  // Catches a last line without CR LF. An empty log passes with no messages.
  EXPECT_EQ(covered, log.size()) << "malformed text at the end";
  return messages;
}

class LogTest : public ::testing::Test {
protected:
  CTempDir m_Folder;
  // Members are built in the order they are declared: the path needs the folder, and m_Log needs
  // the path and the profile.
  std::string m_LogPath = m_Folder.File("vintrel.log");
  CMemoryProfile m_Profile;
  CLog m_Log{m_LogPath, m_Profile};
};

TEST_F(LogTest, OffWithoutTheSettingAndNothingIsCreated) {
  m_Log.LogMessage("CMainWin::OnInitDialog()");
  EXPECT_FALSE(std::filesystem::exists(m_LogPath));
  m_Profile.WriteInt("Debug", "Log", 0);
  // Without this the "off" decided by the first call would stand, and the stored 0 would go
  // untested.
  m_Log.ResetDecision();
  m_Log.LogMessage("CMainWin::OnInitDialog()");
  EXPECT_FALSE(std::filesystem::exists(m_LogPath));
}

TEST_F(LogTest, OnLinesAreStampMessageAndCrLfAppendedToWhatIsThere) {
  WriteWholeFile(m_LogPath, "01.01.2026 00:00:00 - earlier run\r\n");
  m_Profile.WriteInt("Debug", "Log", 1);
  m_Log.LogMessage("CMainWin::OnInitDialog()");
  m_Log.LogMessage("seek: %08X:%08X", 1u, 0x234u);
  m_Log.LogMessage("CMainWin::OnDeviceChange() = %d, %d", 0x8000, -1);
  EXPECT_EQ(Messages(ReadWholeFile(m_LogPath)),
            (std::vector<std::string>{"earlier run", "CMainWin::OnInitDialog()", "seek: 00000001:00000234",
                                      "CMainWin::OnDeviceChange() = 32768, -1"}));
}

TEST_F(LogTest, AnyNonZeroValueSwitchesItOn) {
  m_Profile.WriteInt("Debug", "Log", -3);
  m_Log.LogMessage("CDisk::Format()");
  EXPECT_EQ(Messages(ReadWholeFile(m_LogPath)), std::vector<std::string>{"CDisk::Format()"});
}

TEST_F(LogTest, TheDecisionIsMadeOnceAtTheFirstCall) {
  m_Log.LogMessage("decided off");
  m_Profile.WriteInt("Debug", "Log", 1);
  m_Log.LogMessage("still off");
  EXPECT_FALSE(std::filesystem::exists(m_LogPath));

  m_Log.ResetDecision();
  m_Log.LogMessage("decided on");
  m_Profile.WriteInt("Debug", "Log", 0);
  m_Log.LogMessage("still on");
  EXPECT_EQ(Messages(ReadWholeFile(m_LogPath)), (std::vector<std::string>{"decided on", "still on"}));
}

TEST_F(LogTest, AMessageLongerThanALineBufferIsWrittenWhole) {
  m_Profile.WriteInt("Debug", "Log", 1);
  const std::string path(2000, 'x');
  m_Log.LogMessage("open: %s", path.c_str());
  EXPECT_EQ(Messages(ReadWholeFile(m_LogPath)), std::vector<std::string>{"open: " + path});
}

TEST_F(LogTest, ALineThatCannotBeWrittenIsLostAndTheNextCallTriesAgain) {
  m_Profile.WriteInt("Debug", "Log", 1);
  // A folder in the log's place cannot be opened as a file, whoever runs the test.
  std::filesystem::create_directory(m_LogPath);
  m_Log.LogMessage("lost");
  // The folder is empty, so remove succeeds and frees the name for the next attempt.
  std::filesystem::remove(m_LogPath);
  m_Log.LogMessage("kept");
  EXPECT_EQ(Messages(ReadWholeFile(m_LogPath)), std::vector<std::string>{"kept"});
}

TEST(LogTimeStampTest, DayMonthYearZeroPadded) {
  std::tm time{};
  time.tm_mday = 5;
  time.tm_mon = 0;
  // tm_year counts from 1900 and tm_mon from 0, so month 0 prints as 01 and month 11 as 12.
  time.tm_year = 2027 - 1900;
  time.tm_hour = 9;
  time.tm_min = 4;
  time.tm_sec = 7;
  EXPECT_EQ(FormatLogTimeStamp(time), "05.01.2027 09:04:07 - ");
  time.tm_mday = 17;
  time.tm_mon = 11;
  time.tm_year = 2026 - 1900;
  time.tm_hour = 10;
  time.tm_min = 2;
  time.tm_sec = 38;
  EXPECT_EQ(FormatLogTimeStamp(time), "17.12.2026 10:02:38 - ");
}

}  // namespace
