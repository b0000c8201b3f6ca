/*
 * Loads the clock wizard's choices from the settings file and saves them under the same keys. Load
 * checks the list indices against the length of their lists, while Save writes the members as they
 * stand.
 */
#include "ops/ClockSettings.h"

#include "app/Profile.h"

namespace {
const char* const SECTION = "Clock";

// A stored list index outside its list would leave the wizard's combo box without a selection and
// reach the renderer as garbage; such a value reads as the list's default.
int ReadListIndex(const char* key, int count, int fallback) {
  // Valid indices run from 0 to count - 1: with count 3, a stored 3 or -1 gives the fallback.
  int value = GetProfileInt(SECTION, key, fallback);
  return value >= 0 && value < count ? value : fallback;
}

std::string FileNameKey(int index) { return "Filename" + std::to_string(index); }
}  // namespace

void CClockSettings::Load() {
  // A default-constructed ClockOptions supplies the list fallbacks, so they follow the renderer's
  // defaults.
  const ClockOptions defaults;
  m_PictureFolder = GetProfileString(SECTION, "Pictures", "");
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) m_FileNames[i] = GetProfileString(SECTION, FileNameKey(i), "");
  // Any value but 0 switches shadows on, as does a missing key.
  m_Options.shadows = GetProfileInt(SECTION, "Shadow", 1) != 0;
  m_Options.lightHorizontal = ReadListIndex("LightH", 3, defaults.lightHorizontal);
  m_Options.lightVertical = ReadListIndex("LightV", 3, defaults.lightVertical);
  m_Options.handHeight = ReadListIndex("Offset", 8, defaults.handHeight);
  m_Options.differentHeights = GetProfileInt(SECTION, "Diff", 1) != 0;
  m_Options.precision = ReadListIndex("Step", 6, defaults.precision);
}

bool CClockSettings::Save() const {
  bool written = WriteProfileString(SECTION, "Pictures", m_PictureFolder);
  // The write stands left of && so that it runs even after an earlier failure; one failed key does
  // not keep the others from being written.
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) written = WriteProfileString(SECTION, FileNameKey(i), m_FileNames[i]) && written;
  written = WriteProfileInt(SECTION, "Shadow", m_Options.shadows ? 1 : 0) && written;
  written = WriteProfileInt(SECTION, "LightH", m_Options.lightHorizontal) && written;
  written = WriteProfileInt(SECTION, "LightV", m_Options.lightVertical) && written;
  written = WriteProfileInt(SECTION, "Offset", m_Options.handHeight) && written;
  written = WriteProfileInt(SECTION, "Diff", m_Options.differentHeights ? 1 : 0) && written;
  written = WriteProfileInt(SECTION, "Step", m_Options.precision) && written;
  return written;
}
