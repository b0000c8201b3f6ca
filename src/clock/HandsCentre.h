// Finds the point the clock hands turn about from the wizard's marker picture: a uniform background
// with the centre drawn in another colour (a single pixel or a one-pixel cross).
#pragma once

class CPicture;

constexpr int HANDS_CENTRE_MARGIN = 16;  // the centre keeps this many pixels from every edge

enum class HandsCentreResult {
  FOUND,
  NO_MARK,    // the picture holds no mark (message 10064)
  NEAR_EDGE,  // the mark lies within HANDS_CENTRE_MARGIN of an edge (message 10065)
};

// Only colour counts, never transparency. x is the column of the first differing pixel in row order,
// y the row of the first differing pixel of the leftmost column that holds one. The outputs are set
// only when the result is FOUND.
HandsCentreResult LocateHandsCentre(const CPicture& marker, int& centreX, int& centreY);
