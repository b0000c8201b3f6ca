// Text drawing and date formatting for pictures the core builds (title frames). The display layer
// implements them with the platform's fonts and locale; the front ends hand them to the core's
// services. Until they do, no text is drawn and dates are numeric year-month-day.
#pragma once
#include <cstdint>
#include <string>

class CPicture;

// Where the point (x, y) lies on the text.
constexpr int TEXT_ALIGN_TOP_LEFT = 0;
constexpr int TEXT_ALIGN_TOP_RIGHT = 2;
constexpr int TEXT_ALIGN_BASELINE_CENTRE = 30;  // centre 6 + base line 24

constexpr std::uint32_t TEXT_WHITE = 0xFFFFFF;  // colours: red in the low byte
constexpr std::uint32_t TEXT_BLACK = 0;

class ITextPainter {
public:
  virtual ~ITextPainter() = default;
  // Draws text in face at size (tenths of a point) at (x, y) with the alignment, in textColour with a
  // one-pixel outline in outlineColour. Pixels keep their transparency byte.
  virtual void DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y, int alignment,
                                std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) = 0;
};

class IDateFormatter {
public:
  virtual ~IDateFormatter() = default;
  // The user's short date for a calendar date; empty when it cannot be formatted.
  virtual std::string FormatShortDate(int year, int month, int day) = 0;
};

// No fonts: nothing is drawn.
class CNoTextPainter : public ITextPainter {
public:
  void DrawOutlinedText(CPicture&, const std::string&, int, int, int, int, std::uint32_t, std::uint32_t,
                        const std::string&) override {}
};

// No locale: "YYYY-MM-DD".
class CNumericDateFormatter : public IDateFormatter {
public:
  std::string FormatShortDate(int year, int month, int day) override;
};

// The formatter's short date; an all-zero date (the source file's date was not available) gives an
// empty text.
std::string FormatClipDate(IDateFormatter& formatter, int year, int month, int day);
