/*
 * Draws the hands by the direct route, with whole rectangles in place of spans, tiles and kept
 * frames. After Prepare, RenderSecond turns the hands that are due, then clears the composite and
 * blends all three again. Draw turns a hand first and casts the shadow from the result. The angle,
 * step and hand box functions are shared with CClockRenderer, so a change to them alters both
 * renderers alike.
 */
#include "clock/ClockRendererReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "clock/HandGeometry.h"

namespace {
// The length comes from the constants, not from the picture, which must already have been created
// at that size.
void Clear(CPicture& picture) {
  std::fill(picture.GetBits(), picture.GetBits() + CLOCK_PICTURE_WIDTH * CLOCK_PICTURE_HEIGHT, PIXEL_CLEAR);
}
}  // namespace

void CClockRendererReference::Prepare(const CPicture& hourHand, const CPicture& minuteHand,
                                      const CPicture& secondHand, int centreX, int centreY,
                                      const ClockOptions& options) {
  m_CentreX = centreX;
  m_CentreY = centreY;
  m_Shadows = options.shadows;
  m_StepAngle = StepAngle(options.precision);
  const CPicture* sources[3] = {&secondHand, &minuteHand, &hourHand};
  for (int i = 0; i < 3; ++i) {
    Hand& hand = m_Hands[i];
    hand = Hand{};
    hand.source = sources[i];
    hand.box = CClockRenderer::FindHandBox(*hand.source);
    if (m_Shadows) ShadowOffset(options, i, hand.shadowX, hand.shadowY);
    hand.turned.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
    // Neither picture is cleared here, as Turn and CastShadow clear them in full before writing.
    hand.shadow.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  }
  m_Composite.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
}

const CPicture& CClockRendererReference::RenderSecond(int hourHandTime, int minuteHandTime, int secondHandTime) {
  // The hour and minute hands are drawn again once they have moved by a step since they last were.
  double hourAngle = HourAngle(hourHandTime);
  Hand& hour = m_Hands[HOUR_HAND];
  // Has to stay the same test as NeedsRender, without a tolerance, or the two renderers would
  // redraw on different seconds.
  if (!hour.drawn || std::fabs(hourAngle - hour.lastAngle) >= m_StepAngle) Draw(hour, hourAngle);
  double minuteAngle = MinuteAngle(minuteHandTime);
  Hand& minute = m_Hands[MINUTE_HAND];
  if (!minute.drawn || std::fabs(minuteAngle - minute.lastAngle) >= m_StepAngle) Draw(minute, minuteAngle);
  Draw(m_Hands[SECOND_HAND], SecondAngle(secondHandTime));

  Clear(m_Composite);
  for (int i : {HOUR_HAND, MINUTE_HAND, SECOND_HAND}) {
    const Hand& hand = m_Hands[i];
    const ClockRectangle& r = hand.rectangle;
    // The rectangle's right column and bottom row stay out, as its width and height are differences.
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    // Each shadow goes on before its own hand, so it darkens the hands below and not the one that
    // casts it.
    if (m_Shadows) m_Composite.Blit(hand.shadow, r.left, r.top, width, height, r.left, r.top, BlitMode::BLEND);
    m_Composite.Blit(hand.turned, r.left, r.top, width, height, r.left, r.top, BlitMode::BLEND);
  }
  return m_Composite;
}

void CClockRendererReference::Draw(Hand& hand, double angle) {
  Turn(hand, angle);
  if (m_Shadows) CastShadow(hand);
  hand.lastAngle = angle;
  hand.drawn = true;
}

// Every pixel of the rectangle samples the source where the inverse turn, with the vertical stretch
// undone, takes it; positions without four source pixels around them are clear.
void CClockRendererReference::Turn(Hand& hand, double angle) {
  double cosine = std::cos(angle);
  double sine = std::sin(angle);
  hand.rectangle = TurnedHandRectangle(hand.box, m_CentreX, m_CentreY, cosine, sine);
  const ClockRectangle& r = hand.rectangle;
  const CPicture& source = *hand.source;
  Clear(hand.turned);
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      int dx = x - m_CentreX;
      int dy = y - m_CentreY;
      double sx = m_CentreX + dx * cosine - VERTICAL_SAMPLING * dy * sine;
      double sy = m_CentreY + dx * sine + VERTICAL_SAMPLING * dy * cosine;
      // Cuts towards zero as RotateRow does, so a position of -0.4 still samples column 0.
      int ix = static_cast<int>(sx);
      int iy = static_cast<int>(sy);
      if (ix < 0 || ix >= source.GetWidth() - 1 || iy < 0 || iy >= source.GetHeight() - 1) continue;
      hand.turned.SetPixel(x, y, InterpolatePixel(source.GetPixel(ix, iy), source.GetPixel(ix + 1, iy),
                                                  source.GetPixel(ix, iy + 1), source.GetPixel(ix + 1, iy + 1),
                                                  sx - ix, sy - iy));
    }
  }
}

// The turned picture moved by the shadow's offset, every pixel darkened.
void CClockRendererReference::CastShadow(Hand& hand) {
  int dx = hand.shadowX;
  int dy = hand.shadowY;
  Clear(hand.shadow);
  // Copies only the part that stays inside after the shift: dx = 6 and dy = -4 copy 714 x 572
  // pixels from (6, 0) to (0, 4), so the shadow at (x, y) shows the turned pixel at (x + 6, y -
  // 4).
  hand.shadow.Blit(hand.turned, std::max(-dx, 0), std::max(-dy, 0), CLOCK_PICTURE_WIDTH - std::abs(dx),
                   CLOCK_PICTURE_HEIGHT - std::abs(dy), std::max(dx, 0), std::max(dy, 0), BlitMode::COPY);
  for (int y = 0; y < CLOCK_PICTURE_HEIGHT; ++y) {
    // Covers the whole picture, including the clear strips that the shifted copy did not reach.
    for (int x = 0; x < CLOCK_PICTURE_WIDTH; ++x) hand.shadow.SetPixel(x, y, Darken(hand.shadow.GetPixel(x, y)));
  }
}
