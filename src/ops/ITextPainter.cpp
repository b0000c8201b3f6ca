/*
 * Keeps the installed text painter and date formatter in two global pointers and forwards calls to
 * them, with a fallback when none is installed.
 */
#include "ops/ITextPainter.h"

#include <cstdio>

namespace {
ITextPainter* g_Painter = nullptr;
IDateFormatter* g_DateFormatter = nullptr;
}

void SetTextPainter(ITextPainter* painter) { g_Painter = painter; }
ITextPainter* GetTextPainter() { return g_Painter; }
void SetDateFormatter(IDateFormatter* formatter) { g_DateFormatter = formatter; }
IDateFormatter* GetDateFormatter() { return g_DateFormatter; }

void DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y, int alignment,
                      std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) {
  if (g_Painter) g_Painter->DrawOutlinedText(picture, face, size, x, y, alignment, textColour, outlineColour, text);
}

std::string FormatShortDate(int year, int month, int day) {
  // An all-zero record means the source file's date was not available.
  if (year == 0 && month == 0 && day == 0) return {};
  // An installed formatter has the last word, even if it returns an empty text; the numeric form
  // is used only without one. There 2024, 3, 7 gives "2024-03-07".
  if (g_DateFormatter) return g_DateFormatter->FormatShortDate(year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}
