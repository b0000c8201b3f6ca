/*
 * Passes text drawing on to DrawOutlinedTextOn with its arguments unchanged, and formats dates
 * through the system locale.
 */
#include "display/CQtTextPainter.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>

#include "display/CDibCanvas.h"

void CQtTextPainter::DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y,
                                      int alignment, std::uint32_t textColour, std::uint32_t outlineColour,
                                      const std::string& text) {
  DrawOutlinedTextOn(picture, face, size, x, y, alignment, textColour, outlineColour, text);
}

std::string CQtDateFormatter::FormatShortDate(int year, int month, int day) {
  QDate date(year, month, day);
  // A date such as 30 February is invalid and gives an empty string.
  if (!date.isValid()) return {};
  return QLocale::system().toString(date, QLocale::ShortFormat).toStdString();
}
