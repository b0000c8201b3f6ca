// Finds the point the clock hands turn about from the wizard's marker picture: a uniform background
// with the centre drawn in another colour (a single pixel or a one-pixel cross).
#pragma once

class CPicture;

constexpr int HANDS_CENTRE_MARGIN = 16;  // the centre keeps this many pixels from every edge

// Only colour counts, never transparency. x is the column of the first differing pixel in row order,
// y the row of the first differing pixel of the leftmost column that holds one. On failure shows
// message 10064 (no mark) or 10065 (too near an edge) and returns false; the outputs are then unchanged.
bool FindHandsCentre(const CPicture& marker, int& centreX, int& centreY);
