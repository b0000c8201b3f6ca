/*
 * Formats a date in the system locale's short form; an invalid date gives an empty string.
 */
#include "display/CQtDateFormatter.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>


std::string CQtDateFormatter::FormatShortDate(int year, int month, int day) {
  QDate date(year, month, day);
  if (!date.isValid()) return {};
  return QLocale::system().toString(date, QLocale::ShortFormat).toStdString();
}
