/*
 * Formats clip dates as zero-padded numbers, so 5 March 2024 gives "2024-03-05"; an all-zero date
 * ends before any formatter is asked.
 */
#include "ops/ITextPainter.h"

#include <cstdio>

std::string CNumericDateFormatter::FormatShortDate(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string FormatClipDate(IDateFormatter& formatter, int year, int month, int day) {
  if (year == 0 && month == 0 && day == 0) return {};
  return formatter.FormatShortDate(year, month, day);
}
