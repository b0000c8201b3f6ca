/*
 * Moves the clock wizard's choices between the settings store and a CClockSettings object. Load
 * checks the list choices against the length of their lists, while Save writes the members as they
 * are. Both spell the keys out themselves, so a renamed key must change in both.
 */
#include "ops/ClockSettings.h"

#include "app/Profile.h"

namespace {
const char* const SECTION = "Clock";

// A stored list index outside its list would leave the wizard's combo box without a selection and
// reach the renderer as garbage; such a value reads as the list's default.
int ReadListIndex(IProfile& settings, const char* key, int count, int fallback) {
  // With count 3 the values 0 to 2 pass; a stored 3 or -1 gives the fallback.
  int value = settings.GetInt(SECTION, key, fallback);
  return value >= 0 && value < count ? value : fallback;
}

std::string FileNameKey(int index) { return "Filename" + std::to_string(index); }
}  // namespace

void CClockSettings::Load(IProfile& settings) {
  // A default-constructed ClockOptions supplies the list fallbacks, so they follow the renderer's
  // own defaults.
  const ClockOptions defaults;
  m_PictureFolder = settings.GetString(SECTION, "Pictures", "");
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) m_FileNames[i] = settings.GetString(SECTION, FileNameKey(i), "");
  m_Options.shadows = settings.GetInt(SECTION, "Shadow", 1) != 0;
  m_Options.lightHorizontal = ReadListIndex(settings, "LightH", 3, defaults.lightHorizontal);
  m_Options.lightVertical = ReadListIndex(settings, "LightV", 3, defaults.lightVertical);
  m_Options.handHeight = ReadListIndex(settings, "Offset", 8, defaults.handHeight);
  m_Options.differentHeights = settings.GetInt(SECTION, "Diff", 1) != 0;
  m_Options.precision = ReadListIndex(settings, "Step", 6, defaults.precision);
}

bool CClockSettings::Save(IProfile& settings) const {
  bool written = settings.WriteString(SECTION, "Pictures", m_PictureFolder);
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    // The write stands left of && so that it still runs after an earlier one has failed; swapped,
    // the first failure would skip the remaining keys.
    written = settings.WriteString(SECTION, FileNameKey(i), m_FileNames[i]) && written;
  }
  written = settings.WriteInt(SECTION, "Shadow", m_Options.shadows ? 1 : 0) && written;
  written = settings.WriteInt(SECTION, "LightH", m_Options.lightHorizontal) && written;
  written = settings.WriteInt(SECTION, "LightV", m_Options.lightVertical) && written;
  written = settings.WriteInt(SECTION, "Offset", m_Options.handHeight) && written;
  written = settings.WriteInt(SECTION, "Diff", m_Options.differentHeights ? 1 : 0) && written;
  written = settings.WriteInt(SECTION, "Step", m_Options.precision) && written;
  return written;
}
