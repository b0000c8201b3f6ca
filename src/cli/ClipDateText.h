// The date of a clip's clip information as vintrel-cli prints it.
#pragma once
#include <string>

#include "card/ClipInfo.h"

// True when the clip information is valid and its date is not all zero.
bool HasDate(const ClipInfo& info);
// "YYYY-MM-DD" of the stored numbers, whatever they are.
std::string DateText(const ClipInfo& info);
