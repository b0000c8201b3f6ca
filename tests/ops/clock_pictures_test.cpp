// The clock wizard's pictures as the user meets their failures: one message box each, naming the file.
#include "ops/ClockPictures.h"

#include <gtest/gtest.h>

#include "app/Texts.h"
#include "clock/CPicture.h"
#include "support/BadPictures.h"
#include "support/CScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {
class ClockPictures : public ::testing::Test {
protected:
  CScriptedHost m_Host;
  CTexts m_Texts;
  // Holds the addresses of the two members above, so they are declared first and destroyed after
  // it.
  CMessages m_Messages{&m_Host, &m_Texts};
  CTestFiles m_FileSystem;
};

TEST_F(ClockPictures, AFailedPictureShowsOneMessageWithThePath) {
  CTempDir folder;
  BadPictures bad;
  ASSERT_TRUE(MakeBadPictures(folder, bad));
  const struct {
    std::string path;
    int message;
    const char* textStart;
  } cases[] = {
      {bad.missing, 10060, "Error opening file:\n\n"},
      {bad.garbage, 10061, "Unsupported file format:\n\n"},
      {bad.truncated, 10062, "Invalid file format:\n\n"},
      {bad.wrongSize, 10063, "Invalid image file dimensions:\n\n"},
  };
  // The host keeps adding to its lists, so both are emptied before a case; otherwise the
  // comparison with a single number would fail from the second case on.
  for (const auto& item : cases) {
    m_Host.m_Messages.clear();
    m_Host.m_MessageTexts.clear();
    CPicture picture;
    EXPECT_FALSE(LoadClockPicture(m_FileSystem.files, m_Messages, item.path, picture)) << item.message;
    ASSERT_EQ(m_Host.m_Messages, std::vector<int>{item.message});
    // With position 0, rfind can match only at the start, so this is a prefix test: heading, blank
    // line, then the path.
    EXPECT_EQ(m_Host.m_MessageTexts[0].rfind(std::string(item.textStart) + item.path, 0), 0u) << m_Host.m_MessageTexts[0];
  }
  // Still the text of the last case, 10063, since the lists are cleared when a case starts and not
  // when it ends.
  EXPECT_NE(m_Host.m_MessageTexts[0].find("Please use 720 x 576 pixels image files."), std::string::npos);
}

TEST_F(ClockPictures, AMissingOrEdgeCentreShowsItsMessage) {
  CPicture marker;
  marker.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  marker.Fill(0xFFFFFF, 0, 0, 0, 0);
  int x = 0;
  int y = 0;
  EXPECT_FALSE(FindHandsCentre(m_Messages, marker, x, y));
  marker.SetPixel(10, 288, 0);
  EXPECT_FALSE(FindHandsCentre(m_Messages, marker, x, y));
  marker.SetPixel(10, 288, 0x00FFFFFF);
  marker.SetPixel(360, 288, 0);
  EXPECT_TRUE(FindHandsCentre(m_Messages, marker, x, y));
  // The list was not cleared between the calls: no marker gave 10064, a marker at x = 10 gave
  // 10065, and the accepted centre added nothing.
  EXPECT_EQ(m_Host.m_Messages, (std::vector<int>{10064, 10065}));
  EXPECT_EQ(x, 360);
}
}  // namespace
