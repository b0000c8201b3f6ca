// The core's text painter and date formatter, implemented with QtGui.
#pragma once
#include "ops/ITextPainter.h"

class CQtTextPainter : public ITextPainter {
public:
  void DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y, int alignment,
                        std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) override;
};

// The user's short date format from QLocale.
class CQtDateFormatter : public IDateFormatter {
public:
  std::string FormatShortDate(int year, int month, int day) override;
};
