/*
 * Turns the three hand pictures for given hand times and layers them into one composite, touching
 * only the row spans that may hold pixels. Prepare has to run first, as it sets up the hands, span
 * lists and caches of a run. RenderSecond then redraws the hour or minute hand once it has moved
 * far enough, and Compose adds the second hand. Rotation records a span per row, the shadow is
 * cast from the rotated picture, and blending reads both through their spans. The span lists must
 * keep matching what their pictures hold, since clearing and copying go by them.
 */
#include "clock/CClockRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "clock/HandGeometry.h"

namespace {
// Twelve o'clock; the angle falls as time passes.
constexpr double TWELVE_O_CLOCK = 1.570796326795;
// 6.28318530718 divided by 43200, 3600 and 60.
constexpr double HOUR_STEP = 0.00014544410433287039;
constexpr double MINUTE_STEP = 0.0017453292519944445;
constexpr double SECOND_STEP = 0.10471975511966666;
constexpr double FULL_TURN = 6.28318530718;
constexpr int BOX_MARGIN = 16;
constexpr int CLEAR_TOLERANCE = 15;
constexpr int TILE = 8;  // hand pictures are scanned once per run for tiles that are entirely clear

constexpr int PRECISION_SECONDS[6] = {60, 30, 15, 10, 5, 1};
// Each entry is 3600 divided by the seconds at the same index above, for example 3600 / 15 = 240,
// so the two tables have to change together.
constexpr double STEPS_PER_REVOLUTION[6] = {60.0, 120.0, 240.0, 360.0, 720.0, 3600.0};

// Inclusive limits, as in ClockRectangle; spans end one column further.
constexpr int LAST_X = CLOCK_PICTURE_WIDTH - 1;
constexpr int LAST_Y = CLOCK_PICTURE_HEIGHT - 1;

// Clears what the spans cover and empties them.
template <typename SpanList>
void ClearSpans(CPicture& picture, SpanList& spans) {
  for (std::size_t y = 0; y < spans.size(); ++y) {
    std::uint32_t* row = picture.GetRow(static_cast<int>(y));
    if (spans[y].begin < spans[y].end) std::fill(row + spans[y].begin, row + spans[y].end, PIXEL_CLEAR);
    spans[y] = {};
  }
}
}  // namespace

int PrecisionSeconds(int precision) { return PRECISION_SECONDS[IndexOrDefault(precision, 6, 2)]; }
double StepsPerRevolution(int precision) { return STEPS_PER_REVOLUTION[IndexOrDefault(precision, 6, 2)]; }
// One angle serves both slow hands, so they redraw at different rates: for precision 2 it is about
// 0.02618, which the minute hand covers in about 15 seconds and the hour hand in about 180.
double StepAngle(int precision) { return FULL_TURN / StepsPerRevolution(precision); }
// Angle 0 is three o'clock: 10800 times HOUR_STEP is about 1.5708, which cancels TWELVE_O_CLOCK.
// Later times give negative angles, down to about -4.71 just before twelve; they are not wrapped.
double HourAngle(int hourHandTime) { return TWELVE_O_CLOCK - hourHandTime * HOUR_STEP; }
double MinuteAngle(int minuteHandTime) { return TWELVE_O_CLOCK - minuteHandTime * MINUTE_STEP; }
double SecondAngle(int secondHandTime) { return TWELVE_O_CLOCK - secondHandTime * SECOND_STEP; }

// Moves each edge inwards past clear columns or rows. The left and top scans stop at the middle,
// the right and bottom ones at 0, so a 720 x 576 picture that is clear throughout ends inverted,
// as {344, 272, 16, 16} with the margin.
ClockRectangle CClockRenderer::FindHandBox(const CPicture& hand) {
  ClockRectangle box{0, 0, hand.GetWidth() - 1, hand.GetHeight() - 1};
  while (box.left < hand.GetWidth() / 2 && hand.IsColumnClear(box.left, CLEAR_TOLERANCE)) ++box.left;
  while (box.right > 0 && hand.IsColumnClear(box.right, CLEAR_TOLERANCE)) --box.right;
  while (box.top < hand.GetHeight() / 2 && hand.IsRowClear(box.top, CLEAR_TOLERANCE)) ++box.top;
  while (box.bottom > 0 && hand.IsRowClear(box.bottom, CLEAR_TOLERANCE)) --box.bottom;
  return {box.left - BOX_MARGIN, box.top - BOX_MARGIN, box.right + BOX_MARGIN, box.bottom + BOX_MARGIN};
}

void CClockRenderer::Prepare(const CPicture& hourHand, const CPicture& minuteHand, const CPicture& secondHand,
                             int centreX, int centreY, const ClockOptions& options) {
  m_CentreX = centreX;
  m_CentreY = centreY;
  m_Shadows = options.shadows;
  m_StepAngle = StepAngle(options.precision);
  // In the order of SECOND_HAND, MINUTE_HAND and HOUR_HAND, which index m_Hands, not in parameter
  // order.
  const CPicture* sources[3] = {&secondHand, &minuteHand, &hourHand};
  for (int i = 0; i < 3; ++i) {
    Hand& hand = m_Hands[i];
    // Fresh state sets time to -1, so that NeedsRender asks for a first drawing, and empties
    // content, which FindClearTiles can only widen.
    hand = Hand{};
    hand.source = sources[i];
    hand.box = FindHandBox(*hand.source);
    FindClearTiles(hand);
    if (m_Shadows) ShadowOffset(options, i, hand.shadowX, hand.shadowY);
    hand.rotated.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
    hand.shadow.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
    // Later steps clear only recorded spans, and those start empty, so the whole picture has to be
    // clear from the outset.
    ClearRectangle(hand.rotated, {0, 0, LAST_X, LAST_Y});
    ClearRectangle(hand.shadow, {0, 0, LAST_X, LAST_Y});
    hand.rotatedSpans.assign(CLOCK_PICTURE_HEIGHT, Span{});
    hand.shadowSpans.assign(CLOCK_PICTURE_HEIGHT, Span{});
  }
  // Kept frames belong to the previous run's picture, centre and shadow setting, so none may be
  // restored in this one.
  for (SecondHandFrame& frame : m_SecondFrames) frame.valid = false;
  m_Base.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  ClearRectangle(m_Base, {0, 0, LAST_X, LAST_Y});
  m_BaseValid = false;
  m_BaseSpans.assign(CLOCK_PICTURE_HEIGHT, Span{});
  m_CompositeBaseSpans.assign(CLOCK_PICTURE_HEIGHT, Span{});
  m_SecondSpans.assign(CLOCK_PICTURE_HEIGHT, Span{});
  m_DrawnSpans.assign(CLOCK_PICTURE_HEIGHT, Span{});
  m_Composite.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  ClearRectangle(m_Composite, {0, 0, LAST_X, LAST_Y});
}

bool CClockRenderer::NeedsRender(int hand, double angle) const {
  // A first call near three o'clock (hour) or a quarter past (minute) would otherwise never draw the
  // hand, its angle being within a step of the starting 0.0; a run from 0:00:00 is not affected.
  if (m_Hands[hand].time < 0) return true;
  // lastAngle is the angle last drawn, not last asked about, so small moves add up until they
  // reach a step. The jump back at twelve, nearly a full turn, passes too. There is no tolerance,
  // so for a move of just one step the rounding of the constants decides which second redraws.
  return std::fabs(angle - m_Hands[hand].lastAngle) >= m_StepAngle;
}

void CClockRenderer::ForceHand(int hand, int handTime) {
  double angle = hand == HOUR_HAND ? HourAngle(handTime) : hand == MINUTE_HAND ? MinuteAngle(handTime) : SecondAngle(handTime);
  // Skips NeedsRender but records angle and time, so later NeedsRender calls measure from this
  // position.
  RenderHand(m_Hands[hand], angle, handTime);
}

const CPicture& CClockRenderer::RenderSecond(int hourHandTime, int minuteHandTime, int secondHandTime) {
  double hourAngle = HourAngle(hourHandTime);
  if (NeedsRender(HOUR_HAND, hourAngle)) RenderHand(m_Hands[HOUR_HAND], hourAngle, hourHandTime);
  double minuteAngle = MinuteAngle(minuteHandTime);
  if (NeedsRender(MINUTE_HAND, minuteAngle)) RenderHand(m_Hands[MINUTE_HAND], minuteAngle, minuteHandTime);
  // Comes last because Compose blends the hour and minute hands as they stand.
  return Compose(secondHandTime);
}

const CPicture& CClockRenderer::Compose(int secondHandTime) {
  RenderHand(m_Hands[SECOND_HAND], SecondAngle(secondHandTime), secondHandTime);
  ComposeSpans();
  return m_Composite;
}

void CClockRenderer::RenderHand(Hand& hand, double angle, int handTime) {
  // Recognised by address, so hand must be the element of m_Hands itself, not a copy.
  bool second = &hand == &m_Hands[SECOND_HAND];
  if (!second || !RestoreSecondHand(hand, handTime)) {
    RotateHand(hand, angle);
    // The shadow reads the rotated pixels and spans, so it follows the rotation; the frame is kept
    // once both are finished.
    if (m_Shadows) CastShadowSpans(hand);
    if (second) KeepSecondHand(hand, handTime);
  }
  // The base holds just the hour and minute hands, so the second hand leaves it valid.
  if (!second) m_BaseValid = false;
  hand.lastAngle = angle;
  hand.time = handTime;
  ++hand.renderCount;
}

namespace {
// Appends the spans' pixels of picture to pixels.
template <typename SpanList>
void GatherSpans(const CPicture& picture, const SpanList& spans, std::vector<std::uint32_t>& pixels) {
  pixels.clear();
  for (std::size_t y = 0; y < spans.size(); ++y) {
    if (spans[y].begin >= spans[y].end) continue;
    const std::uint32_t* row = picture.GetRow(static_cast<int>(y));
    pixels.insert(pixels.end(), row + spans[y].begin, row + spans[y].end);
  }
}

// Puts pixels gathered by GatherSpans back into the spans of picture.
template <typename SpanList>
void ScatterSpans(const std::vector<std::uint32_t>& pixels, const SpanList& spans, CPicture& picture) {
  // Reads in the order GatherSpans wrote, so the spans must be the same: with {3, 5} and then {0,
  // 4}, the first two pixels go to the first row and the next four to the second.
  const std::uint32_t* from = pixels.data();
  for (std::size_t y = 0; y < spans.size(); ++y) {
    if (spans[y].begin >= spans[y].end) continue;
    std::size_t length = static_cast<std::size_t>(spans[y].end - spans[y].begin);
    std::copy(from, from + length, picture.GetRow(static_cast<int>(y)) + spans[y].begin);
    from += length;
  }
}
}  // namespace

bool CClockRenderer::RestoreSecondHand(Hand& hand, int secondHandTime) {
  // Other times have no frame; returning false makes RenderHand rotate the hand instead.
  if (secondHandTime < 0 || secondHandTime >= 60) return false;
  const SecondHandFrame& frame = m_SecondFrames[static_cast<std::size_t>(secondHandTime)];
  if (!frame.valid) return false;
  // Has to precede the new spans, as the old ones tell where the last hand's pixels are. The
  // shadow picture needs no clearing because it is read only within shadowSpans.
  ClearSpans(hand.rotated, hand.rotatedSpans);
  hand.rectangle = frame.rectangle;
  hand.rotatedSpans = frame.rotatedSpans;
  ScatterSpans(frame.rotatedPixels, hand.rotatedSpans, hand.rotated);
  if (m_Shadows) {
    hand.shadowSpans = frame.shadowSpans;
    ScatterSpans(frame.shadowPixels, hand.shadowSpans, hand.shadow);
  }
  return true;
}

void CClockRenderer::KeepSecondHand(const Hand& hand, int secondHandTime) {
  if (secondHandTime < 0 || secondHandTime >= 60) return;
  SecondHandFrame& frame = m_SecondFrames[static_cast<std::size_t>(secondHandTime)];
  frame.rectangle = hand.rectangle;
  frame.rotatedSpans = hand.rotatedSpans;
  GatherSpans(hand.rotated, hand.rotatedSpans, frame.rotatedPixels);
  if (m_Shadows) {
    frame.shadowSpans = hand.shadowSpans;
    GatherSpans(hand.shadow, hand.shadowSpans, frame.shadowPixels);
  }
  frame.valid = true;
}

void CClockRenderer::RotateHand(Hand& hand, double angle) {
  double cosine = std::cos(angle);
  double sine = std::sin(angle);
  hand.rectangle = TurnedHandRectangle(hand.box, m_CentreX, m_CentreY, cosine, sine);
  const ClockRectangle& r = hand.rectangle;
  // Clears by the old spans before new ones are written, and leaves rows outside the new rectangle
  // with empty spans.
  ClearSpans(hand.rotated, hand.rotatedSpans);
  for (int y = r.top; y <= r.bottom; ++y) {
    Span span = SourceSpan(hand, y, cosine, sine, r);
    if (span.begin < span.end) RotateRow(hand, y, span.begin, span.end, cosine, sine);
    // y indexes the spans and picture rows unchecked, so the rectangle's rows have to lie within
    // 0..575.
    hand.rotatedSpans[static_cast<std::size_t>(y)] = span;
  }
}

// Pixels outside this span interpolate four clear source pixels (or none) and so come out see-through,
// which no blend shows; they are left clear. The margins of two source pixels and one column cover the
// interpolation's neighbour, negative fractions just left of the picture and any rounding here.
CClockRenderer::Span CClockRenderer::SourceSpan(const Hand& hand, int y, double cosine, double sine,
                                                const ClockRectangle& r) const {
  const ClockRectangle& content = hand.content;
  if (content.right < content.left) return {};
  int dy = y - m_CentreY;
  double low = r.left - m_CentreX;
  double high = r.right - m_CentreX;
  // The source position moves along the row as start + dx x slope; keep the dx that land in [from, to].
  auto limit = [&](double start, double slope, double from, double to) {
    // With almost no slope the source position stays put along the row, so the row is in range as
    // a whole or not at all. Setting high below low marks it empty, and it stays so because later
    // calls only narrow the range.
    if (std::fabs(slope) < 1e-9) {
      if (start < from - 1.0 || start > to + 1.0) high = low - 1.0;
      return;
    }
    // For start 360, slope 0.5 and the range 348..372, a is -24 and b is 24. A negative slope
    // swaps them, hence the min and max.
    double a = (from - start) / slope;
    double b = (to - start) / slope;
    low = std::max(low, std::min(a, b));
    high = std::min(high, std::max(a, b));
  };
  limit(m_CentreX - VERTICAL_SAMPLING * dy * sine, cosine, content.left - 2.0, content.right + 2.0);
  limit(m_CentreY + VERTICAL_SAMPLING * dy * cosine, sine, content.top - 2.0, content.bottom + 2.0);
  if (low > high) return {};
  // Back to columns, with one spare on either side: for centre 360, low -24 and high 24 give begin
  // 335 and end 386, so the last column is 385. The end is exclusive but r.right inclusive, hence
  // r.right + 1.
  int begin = std::max(r.left, m_CentreX + static_cast<int>(std::floor(low)) - 1);
  int end = std::min(r.right + 1, m_CentreX + static_cast<int>(std::ceil(high)) + 2);
  return begin < end ? Span{begin, end} : Span{};
}

// Works back from each target pixel to the source position it shows, so the turn leaves no holes.
// At twelve o'clock a pixel above the centre reads from the right of it, so the source holds the
// hand as it lies at three o'clock.
void CClockRenderer::RotateRow(Hand& hand, int y, int begin, int end, double cosine, double sine) {
  const CPicture& source = *hand.source;
  int sourceWidth = source.GetWidth();
  int sourceHeight = source.GetHeight();
  int dy = y - m_CentreY;
  // The same products as the per-pixel formula, taken out of the inner loop.
  double rowX = VERTICAL_SAMPLING * dy * sine;
  double rowY = VERTICAL_SAMPLING * dy * cosine;
  std::uint32_t* out = hand.rotated.GetRow(y);
  for (int x = begin; x < end; ++x) {
    int dx = x - m_CentreX;
    double sx = m_CentreX + dx * cosine - rowX;
    double sy = m_CentreY + dx * sine + rowY;
    // The cast cuts towards zero: sx = -0.4 gives ix 0 with a fraction of -0.4 and still counts as
    // inside. Flooring would drop such edge pixels and part from the reference renderer.
    int ix = static_cast<int>(sx);
    int iy = static_cast<int>(sy);
    // The last column and row are shut out because ix + 1 and iy + 1 are read below.
    if (ix < 0 || ix >= sourceWidth - 1 || iy < 0 || iy >= sourceHeight - 1) {
      out[x] = PIXEL_CLEAR;
      continue;
    }
    const std::uint8_t* tileRow = hand.clearTiles.data() + (iy / TILE) * hand.tileColumns;
    const std::uint8_t* nextTileRow = hand.clearTiles.data() + ((iy + 1) / TILE) * hand.tileColumns;
    // The four source pixels may straddle tiles: ix = 7 needs tile columns 0 and 1. Flags are 0 or
    // 1, so the AND is non-zero only when every tile touched is clear.
    if (tileRow[ix / TILE] & tileRow[(ix + 1) / TILE] & nextTileRow[ix / TILE] & nextTileRow[(ix + 1) / TILE]) {
      out[x] = PIXEL_CLEAR;
      continue;
    }
    const std::uint32_t* upper = source.GetRow(iy) + ix;
    const std::uint32_t* lower = source.GetRow(iy + 1) + ix;
    std::uint32_t p00 = upper[0], p10 = upper[1], p01 = lower[0], p11 = lower[1];
    // The AND has a top byte of 255 only if all four pixels do. This also catches transparent
    // pixels with a colour, which FindClearTiles does not count as clear.
    if ((p00 & p10 & p01 & p11) >> 24 == 0xFFu) {
      // Four fully transparent source pixels interpolate to a transparency of 254 or 255: see-through,
      // which no blend shows and whose shadow is see-through too, so clear stands for it.
      out[x] = PIXEL_CLEAR;
      continue;
    }
    out[x] = InterpolatePixel(p00, p10, p01, p11, sx - ix, sy - iy);
  }
}

// Only the hand's rectangle of the shadow is ever composed, and within it only what lies under the
// rotated picture's spans can show; the rest of the shadow picture may keep an older shadow.
void CClockRenderer::CastShadowSpans(Hand& hand) {
  int dx = hand.shadowX;
  int dy = hand.shadowY;
  const ClockRectangle& r = hand.rectangle;
  // Runs over all rows, not just the rectangle's, so that rows the hand has left get an empty
  // span.
  for (int y = 0; y <= LAST_Y; ++y) {
    Span span;
    int fromY = y + dy;
    if (y >= r.top && y <= r.bottom && fromY >= 0 && fromY <= LAST_Y) {
      const Span& from = hand.rotatedSpans[static_cast<std::size_t>(fromY)];
      // The shadow at x shows the rotated pixel at x + dx: with dx = 6 the span {100, 120} becomes
      // {94, 114}, then is clipped to the rectangle. An empty {0, 0} stays empty.
      span = {std::max(from.begin - dx, r.left), std::min(from.end - dx, r.right + 1)};
      if (span.begin >= span.end) span = {};
      const std::uint32_t* source = hand.rotated.GetRow(fromY);
      std::uint32_t* out = hand.shadow.GetRow(y);
      for (int x = span.begin; x < span.end; ++x) out[x] = Darken(source[x + dx]);
    }
    hand.shadowSpans[static_cast<std::size_t>(y)] = span;
  }
}

void CClockRenderer::ComposeSpans() {
  if (!m_BaseValid) {
    // m_CompositeBaseSpans still tells where the old base was copied, so this must happen before
    // it is replaced below.
    ClearSpans(m_Composite, m_CompositeBaseSpans);
    ClearSpans(m_Base, m_BaseSpans);
    // The order decides what covers what: the hour hand lies lowest, and each shadow goes on
    // before its own hand, so it falls on what is beneath.
    for (int i : {HOUR_HAND, MINUTE_HAND}) {
      if (m_Shadows) BlendSpans(m_Base, m_BaseSpans, m_Hands[i], true);
      BlendSpans(m_Base, m_BaseSpans, m_Hands[i], false);
    }
    CopyBase(m_BaseSpans);
    m_CompositeBaseSpans = m_BaseSpans;
    m_BaseValid = true;
  }
  // Where the last second hand was, the base shows again (it is clear outside its own spans).
  CopyBase(m_SecondSpans);
  // Emptied only after the copy has used the old spans, so that the blends below record just the
  // new second hand.
  for (Span& span : m_SecondSpans) span = {};
  if (m_Shadows) BlendSpans(m_Composite, m_SecondSpans, m_Hands[SECOND_HAND], true);
  BlendSpans(m_Composite, m_SecondSpans, m_Hands[SECOND_HAND], false);
  for (std::size_t y = 0; y < m_DrawnSpans.size(); ++y) {
    const Span& base = m_CompositeBaseSpans[y];
    const Span& second = m_SecondSpans[y];
    if (base.begin >= base.end) {
      m_DrawnSpans[y] = second;
    } else if (second.begin >= second.end) {
      m_DrawnSpans[y] = base;
    } else {
      // One span has to cover both, gap included: {10, 20} and {50, 60} give {10, 60}.
      m_DrawnSpans[y] = {std::min(base.begin, second.begin), std::max(base.end, second.end)};
    }
  }
}

// Overwrites rather than blends, so clear base pixels erase what the composite held there.
void CClockRenderer::CopyBase(const std::vector<Span>& spans) {
  for (int y = 0; y <= LAST_Y; ++y) {
    const Span& span = spans[static_cast<std::size_t>(y)];
    if (span.begin < span.end) std::copy(m_Base.GetRow(y) + span.begin, m_Base.GetRow(y) + span.end, m_Composite.GetRow(y) + span.begin);
  }
}

// The blend of the hand's whole rectangle (right column and bottom row excluded, as its width and
// height are right - left and bottom - top), restricted to the rows' spans: the rest is clear.
void CClockRenderer::BlendSpans(CPicture& target, std::vector<Span>& targetSpans, const Hand& hand, bool shadow) {
  const CPicture& source = shadow ? hand.shadow : hand.rotated;
  const std::vector<Span>& spans = shadow ? hand.shadowSpans : hand.rotatedSpans;
  const ClockRectangle& r = hand.rectangle;
  for (int y = std::max(r.top, 0); y < r.bottom; ++y) {
    const Span& span = spans[static_cast<std::size_t>(y)];
    int begin = std::max(span.begin, r.left);
    int end = std::min(span.end, r.right);
    if (begin >= end) continue;
    target.Blit(source, begin, y, end - begin, 1, begin, y, BlitMode::BLEND);
    Span& covered = targetSpans[static_cast<std::size_t>(y)];
    // Widens the recorded span over old and new columns; ClearSpans and CopyBase later find these
    // pixels by it.
    covered = covered.begin < covered.end ? Span{std::min(covered.begin, begin), std::max(covered.end, end)}
                                          : Span{begin, end};
  }
}

void CClockRenderer::FindClearTiles(Hand& hand) {
  const CPicture& source = *hand.source;
  // Rounded up so that a partial tile at the edge gets a flag too; 720 x 576 gives 90 x 72 tiles.
  hand.tileColumns = (source.GetWidth() + TILE - 1) / TILE;
  int tileRows = (source.GetHeight() + TILE - 1) / TILE;
  hand.clearTiles.assign(static_cast<std::size_t>(hand.tileColumns) * tileRows, 1);
  for (int y = 0; y < source.GetHeight(); ++y) {
    const std::uint32_t* row = source.GetRow(y);
    for (int x = 0; x < source.GetWidth(); ++x) {
      // An exact comparison: a fully transparent pixel that is not black still marks its tile and
      // widens content.
      if (row[x] == PIXEL_CLEAR) continue;
      hand.clearTiles[static_cast<std::size_t>(y / TILE) * hand.tileColumns + x / TILE] = 0;
      ClockRectangle& content = hand.content;
      // The first such pixel replaces the empty start value. Rows are visited downwards, so y is
      // always the lowest row so far.
      if (content.right < content.left) content = {x, y, x, y};
      content = {std::min(content.left, x), std::min(content.top, y), std::max(content.right, x), y};
    }
  }
}

void CClockRenderer::ClearRectangle(CPicture& picture, const ClockRectangle& rectangle) {
  int left = std::max(rectangle.left, 0);
  int right = std::min(rectangle.right, picture.GetWidth() - 1);
  int top = std::max(rectangle.top, 0);
  int bottom = std::min(rectangle.bottom, picture.GetHeight() - 1);
  // A rectangle wholly off the picture clears nothing; the left <= right test keeps a reversed
  // range from std::fill.
  for (int y = top; y <= bottom && left <= right; ++y)
    std::fill(picture.GetRow(y) + left, picture.GetRow(y) + right + 1, PIXEL_CLEAR);
}
