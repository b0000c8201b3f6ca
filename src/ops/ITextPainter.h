// Text drawing and date formatting for pictures the core builds (title frames). The display layer
// implements them with the platform's fonts and locale; front ends install them. Without a painter no
// text is drawn; without a formatter dates are numeric year-month-day.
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

// Install (not owned); nullptr removes.
void SetTextPainter(ITextPainter* painter);
ITextPainter* GetTextPainter();
void SetDateFormatter(IDateFormatter* formatter);
IDateFormatter* GetDateFormatter();

// Through the installed painter; does nothing without one.
void DrawOutlinedText(CPicture& picture, const std::string& face, int size, int x, int y, int alignment,
                      std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text);
// Through the installed formatter, else "YYYY-MM-DD"; an all-zero date gives an empty text.
std::string FormatShortDate(int year, int month, int day);
