// Renders the clock hands for one second of the twelve-hour dial: each hand turned about the centre,
// stretched by 16/15 vertically, with an optional shadow, put together on a clear 720 x 576 picture.
// Works only on the rectangles and rows that can change; CClockRendererReference draws the same
// pictures the plain way.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "clock/CPicture.h"

// The wizard's clock options, as list indexes of its combo boxes.
struct ClockOptions {
  bool shadows = true;
  int lightHorizontal = 0;  // 0 left, 1 center, 2 right
  int lightVertical = 0;    // 0 top, 1 center, 2 bottom
  int handHeight = 5;       // 0..7, shown as "1".."8"
  bool differentHeights = true;
  int precision = 2;        // 0..5: 60, 30, 15, 10, 5, 1 seconds
};

// Inclusive pixel rectangle; a hand box may reach beyond the picture.
struct ClockRectangle {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
};

// Columns [begin, end) of one picture row; empty when begin >= end.
struct ClockSpan {
  int begin = 0;
  int end = 0;
};

// Hand indexes of the renderer's per-hand state (also the order of the shadow heights).
constexpr int SECOND_HAND = 0;
constexpr int MINUTE_HAND = 1;
constexpr int HOUR_HAND = 2;

// Seconds shown per step of the hour and minute hands, by precision index.
int PrecisionSeconds(int precision);
// Steps per revolution N for a precision index (stored as doubles).
double StepsPerRevolution(int precision);
// The smallest move of the hour or minute hand that redraws it: 6.28318530718 / N.
double StepAngle(int precision);
// The three hand angles for hand times in whole seconds, computed exactly as the dial needs them.
double HourAngle(int hourHandTime);
double MinuteAngle(int minuteHandTime);
double SecondAngle(int secondHandTime);
// Hand time triples for dial time h:m:s (h 0..11).
inline int HourHandTime(int hour, int minute, int second) { return 3600 * hour + 60 * minute + second; }
inline int MinuteHandTime(int minute, int second) { return 60 * minute + second; }

class CClockRenderer {
public:
  CClockRenderer() = default;
  CClockRenderer(const CClockRenderer&) = delete;
  CClockRenderer& operator=(const CClockRenderer&) = delete;

  // Starts a run. The hand pictures (720 x 576) are not copied: they must outlive the run.
  // Option indexes outside their lists are taken as the defaults.
  void Prepare(const CPicture& hourHand, const CPicture& minuteHand, const CPicture& secondHand, int centreX,
               int centreY, const ClockOptions& options);
  // The composite for one second (times in whole seconds: hour hand 0..43199, minute hand 0..3599,
  // second hand 0..59). Valid until the next call.
  const CPicture& RenderSecond(int hourHandTime, int minuteHandTime, int secondHandTime);

  // Whether RenderSecond redraws the hour or minute hand for this angle: it has moved by a step since
  // it was last drawn, or it has not been drawn yet in this run. A worker that joins a run midway uses
  // ForceHand to bring a hand to the time at which the serial run last drew it.
  bool NeedsRender(int hand, double angle) const;
  void ForceHand(int hand, int handTime);
  int GetHandTime(int hand) const { return m_Hands[hand].time; }  // -1 before the first rendering
  // Renders the composite from the hands as they stand, with the second hand at its time.
  const CPicture& Compose(int secondHandTime);

  // For each row of the last composite, the columns outside which it is clear (an encoder need not
  // look there).
  const std::vector<ClockSpan>& GetDrawnSpans() const { return m_DrawnSpans; }

  // Inspection for tests.
  int GetRenderCount(int hand) const { return m_Hands[hand].renderCount; }
  const ClockRectangle& GetHandBox(int hand) const { return m_Hands[hand].box; }
  const ClockRectangle& GetRectangle(int hand) const { return m_Hands[hand].rectangle; }
  int GetShadowX(int hand) const { return m_Hands[hand].shadowX; }
  int GetShadowY(int hand) const { return m_Hands[hand].shadowY; }
  double GetStepAngle() const { return m_StepAngle; }

  // The hand box of a hand picture: its non-see-through part widened by 16 on every side.
  static ClockRectangle FindHandBox(const CPicture& hand);

private:
  using Span = ClockSpan;  // of a row that may hold anything but clear

  struct Hand {
    const CPicture* source = nullptr;
    ClockRectangle box;
    ClockRectangle rectangle;       // where the rotated picture may hold pixels
    int shadowX = 0;
    int shadowY = 0;
    double lastAngle = 0.0;
    int time = -1;                  // hand time of the last rendering
    int renderCount = 0;
    CPicture rotated;
    CPicture shadow;
    std::vector<std::uint8_t> clearTiles;  // 1 where an 8 x 8 tile of the source is entirely clear
    int tileColumns = 0;
    ClockRectangle content;          // the source's pixels that are not exactly clear (empty: none)
    std::vector<Span> rotatedSpans;  // per row of the rotated picture
    std::vector<Span> shadowSpans;   // per row of the shadow picture
  };

  void RenderHand(Hand& hand, double angle, int handTime);
  void RotateHand(Hand& hand, double angle);
  static void ClearRectangle(CPicture& picture, const ClockRectangle& rectangle);
  static void FindClearTiles(Hand& hand);
  Span SourceSpan(const Hand& hand, int y, double cosine, double sine, const ClockRectangle& r) const;
  void RotateRow(Hand& hand, int y, int begin, int end, double cosine, double sine);
  void CastShadowSpans(Hand& hand);
  void ComposeSpans();
  void BlendSpans(CPicture& target, std::vector<Span>& targetSpans, const Hand& hand, bool shadow);
  void CopyBase(const std::vector<Span>& spans);
  bool RestoreSecondHand(Hand& hand, int secondHandTime);
  void KeepSecondHand(const Hand& hand, int secondHandTime);

  // The second hand at one of its sixty angles, as rotated and shadowed: the spans and their pixels
  // back to back. Every minute repeats the same sixty pictures.
  struct SecondHandFrame {
    bool valid = false;
    ClockRectangle rectangle;
    std::vector<Span> rotatedSpans;
    std::vector<Span> shadowSpans;
    std::vector<std::uint32_t> rotatedPixels;
    std::vector<std::uint32_t> shadowPixels;
  };
  std::array<SecondHandFrame, 60> m_SecondFrames;

  std::array<Hand, 3> m_Hands;
  int m_CentreX = 0;
  int m_CentreY = 0;
  bool m_Shadows = false;
  double m_StepAngle = 0.0;
  CPicture m_Composite;
  // The hour and minute hands with their shadows, blended once each time either moves; the composite
  // is that base with the second hand on top.
  CPicture m_Base;
  bool m_BaseValid = false;
  std::vector<Span> m_BaseSpans;           // per row: what the base may hold
  std::vector<Span> m_CompositeBaseSpans;  // per row: where the composite holds a copy of the base
  std::vector<Span> m_SecondSpans;         // per row: where the composite holds the second hand
  std::vector<Span> m_DrawnSpans;          // per row: the union of the two above
};
