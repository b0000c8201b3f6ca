// The clock wizard's pictures with their failures told: each failure is exactly one message box.
#pragma once
#include <array>
#include <string>

#include "ops/ClockSettings.h"

class CMessages;
class CPicture;
class IFiles;
struct ClockInputs;

// Reads one clock wizard picture from files (ReadClockPicture); a failure shows its message with the
// path (10060-10063, 10090). True on success.
bool LoadClockPicture(IFiles& files, const CMessages& messages, const std::string& path, CPicture& target);
// The hands centre of the marker picture (LocateHandsCentre); a failure shows message 10064 or 10065.
bool FindHandsCentre(const CMessages& messages, const CPicture& marker, int& centreX, int& centreY);
// The four pictures at paths (hour, minute, second hand, marker) into inputs, then the hands centre,
// as the wizard's Finish takes them: the first failure is told and ends it.
bool LoadClockInputs(IFiles& files, const CMessages& messages,
                     const std::array<std::string, CLOCK_PICTURE_COUNT>& paths, ClockInputs& inputs);
