// The clock wizard's stored choices: section "Clock" of the settings file, read before the wizard is
// shown and written back after it ends successfully.
#pragma once
#include <array>
#include <string>

#include "clock/CClockRenderer.h"

class IProfile;

constexpr int CLOCK_PICTURE_COUNT = 4;  // hour hand, minute hand, second hand, marker
constexpr int HOUR_PICTURE = 0;
constexpr int MINUTE_PICTURE = 1;
constexpr int SECOND_PICTURE = 2;
constexpr int MARKER_PICTURE = 3;

class CClockSettings {
public:
  // Reads every key; a missing key gives its default, and a list index outside its list gives the
  // list's default, so no such value ever reaches the renderer.
  void Load(IProfile& settings);
  // Writes every key ("Pictures", "Filename0".."Filename3", "Shadow", "LightH", "LightV", "Offset",
  // "Diff", "Step"). False when the settings file could not be written.
  bool Save(IProfile& settings) const;

  std::string m_PictureFolder;
  std::array<std::string, CLOCK_PICTURE_COUNT> m_FileNames;
  ClockOptions m_Options;
};
