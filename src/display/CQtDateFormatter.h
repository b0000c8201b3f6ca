// The core's date formatter: the user's short date format from QLocale (QtCore only).
#pragma once
#include "ops/ITextPainter.h"

class CQtDateFormatter : public IDateFormatter {
public:
  std::string FormatShortDate(int year, int month, int day) override;
};
