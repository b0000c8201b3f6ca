#include "cli/ClipDateText.h"

#include <cstdio>

bool HasDate(const ClipInfo& info) { return info.IsValid() && (info.year || info.month || info.day); }

std::string DateText(const ClipInfo& info) {
  char text[24];  // room for any stored numbers, not just calendar ones
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", info.year, info.month, info.day);
  return text;
}
