/*
 * Checks how the clock settings pass through a profile held in memory. Loading from an empty
 * profile gives the defaults, and saving then loading into a second object gives back the same
 * values. List indexes out of range fall back to the defaults.
 */
#include "ops/ClockSettings.h"

#include <gtest/gtest.h>

#include "app/CMemoryProfile.h"

TEST(ClockSettings, DefaultsWithNothingStored) {
  CMemoryProfile profile;
  CClockSettings settings;
  settings.Load(profile);
  EXPECT_TRUE(settings.m_Options.shadows);
  EXPECT_EQ(settings.m_Options.lightHorizontal, 0);  // left
  EXPECT_EQ(settings.m_Options.lightVertical, 0);    // top
  EXPECT_EQ(settings.m_Options.handHeight, 5);       // shows "6"
  EXPECT_TRUE(settings.m_Options.differentHeights);
  EXPECT_EQ(settings.m_Options.precision, 2);        // shows "15"
  EXPECT_EQ(settings.m_PictureFolder, "");
  for (const std::string& name : settings.m_FileNames) EXPECT_EQ(name, "");
}

TEST(ClockSettings, SaveThenLoadKeepsEveryKey) {
  CMemoryProfile profile;
  CClockSettings settings;
  settings.m_PictureFolder = "/pics/";
  settings.m_FileNames = {"/pics/clockH.bmp", "/pics/clockM.bmp", "/pics/clockS.bmp", "/pics/clockC.bmp"};
  // In order: shadows, lightHorizontal, lightVertical, handHeight, differentHeights, precision.
  // Each value differs from its default, so a key lost on the way would show.
  settings.m_Options = {false, 2, 1, 7, false, 5};
  ASSERT_TRUE(settings.Save(profile));
  // Reads raw keys as well, because a name misspelt alike in Save and Load would still pass the
  // round trip. Files count from 0, so the fourth is Filename3.
  EXPECT_EQ(profile.GetString("Clock", "Filename3", ""), "/pics/clockC.bmp");
  EXPECT_EQ(profile.GetInt("Clock", "Offset", -1), 7);
  EXPECT_EQ(profile.GetInt("Clock", "Shadow", -1), 0);

  CClockSettings loaded;
  loaded.Load(profile);
  EXPECT_EQ(loaded.m_PictureFolder, "/pics/");
  EXPECT_EQ(loaded.m_FileNames, settings.m_FileNames);
  EXPECT_FALSE(loaded.m_Options.shadows);
  EXPECT_EQ(loaded.m_Options.lightHorizontal, 2);
  EXPECT_EQ(loaded.m_Options.lightVertical, 1);
  EXPECT_EQ(loaded.m_Options.handHeight, 7);
  EXPECT_FALSE(loaded.m_Options.differentHeights);
  EXPECT_EQ(loaded.m_Options.precision, 5);
}

TEST(ClockSettings, ListIndexesOutsideTheirListsReadAsDefaults) {
  struct Case {
    const char* key;
    int stored;
    int expected;
  };
  // Values on both sides of the limits: Step 5 is kept and 6 becomes 2; Offset 8 becomes 5, while
  // a stored 0 stays 0 and is not taken for a missing key.
  const Case cases[] = {{"LightH", 3, 0}, {"LightH", -1, 0}, {"LightV", 9, 0}, {"Offset", 8, 5},
                        {"Offset", -2, 5}, {"Step", 6, 2},   {"Step", 5, 5},   {"Offset", 0, 0}};
  for (const Case& c : cases) {
    CMemoryProfile profile;
    profile.WriteInt("Clock", c.key, c.stored);
    CClockSettings settings;
    settings.Load(profile);
    const ClockOptions& o = settings.m_Options;
    int read = std::string(c.key) == "LightH" ? o.lightHorizontal
               : std::string(c.key) == "LightV" ? o.lightVertical
               : std::string(c.key) == "Offset" ? o.handHeight
                                                : o.precision;
    EXPECT_EQ(read, c.expected) << c.key << "=" << c.stored;
  }
}
