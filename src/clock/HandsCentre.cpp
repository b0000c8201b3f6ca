/*
 * Finds the centre with two scans of the marker, one in row order for the column and one in column
 * order for the row. On a cross at (100, 80) with arms of 5, the first meets the top of the
 * upright at (100, 75) and the second the left end of the bar at (95, 80), so each scan yields one
 * coordinate.
 */
#include "clock/HandsCentre.h"

#include "clock/CPicture.h"

namespace {
constexpr std::uint32_t COLOUR_MASK = 0x00FFFFFFu;

bool FindMarkColumn(const CPicture& marker, int& column) {
  const std::uint32_t* pixels = marker.GetBits();
  std::size_t count = static_cast<std::size_t>(marker.GetWidth()) * static_cast<std::size_t>(marker.GetHeight());
  // The top left pixel defines the background, so the picture must hold at least one pixel.
  std::uint32_t background = pixels[0] & COLOUR_MASK;
  for (std::size_t i = 1; i < count; ++i) {
    if ((pixels[i] & COLOUR_MASK) == background) continue;
    column = static_cast<int>(i % static_cast<std::size_t>(marker.GetWidth()));
    return true;
  }
  return false;
}

// Each column is compared with its own top pixel, so a background of vertical stripes shows no mark.
bool FindMarkRow(const CPicture& marker, int& row) {
  for (int x = 0; x < marker.GetWidth(); ++x) {
    std::uint32_t top = marker.GetPixel(x, 0) & COLOUR_MASK;
    for (int y = 1; y < marker.GetHeight(); ++y) {
      if ((marker.GetPixel(x, y) & COLOUR_MASK) == top) continue;
      row = y;
      return true;
    }
  }
  return false;
}
}  // namespace

HandsCentreResult LocateHandsCentre(const CPicture& marker, int& centreX, int& centreY) {
  int x = 0;
  int y = 0;
  // The empty test must come first, because FindMarkColumn reads pixel 0 unconditionally.
  if (marker.IsEmpty() || !FindMarkColumn(marker, x) || !FindMarkRow(marker, y)) return HandsCentreResult::NO_MARK;
  // Both limits are inclusive: x may run from 16 to width - 17, so a marker under 33 pixels wide
  // or high always ends as NEAR_EDGE.
  if (x < HANDS_CENTRE_MARGIN || x > marker.GetWidth() - 1 - HANDS_CENTRE_MARGIN || y < HANDS_CENTRE_MARGIN ||
      y > marker.GetHeight() - 1 - HANDS_CENTRE_MARGIN) {
    return HandsCentreResult::NEAR_EDGE;
  }
  centreX = x;
  centreY = y;
  return HandsCentreResult::FOUND;
}
