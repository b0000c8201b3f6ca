// Where a top-level window opens: wholly on a screen that exists now, never larger than that screen's
// available area, at its saved place when that place is still on a screen, else centred on the screen
// under the pointer. Rectangles are in the desktop's logical pixels; the window's rectangle is its
// client area, with the window manager's frame around it.
#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

struct PlacementRequest {
  QRect saved;          // the saved client rectangle; a null rectangle when none is saved
  QSize defaultSize;    // the client size when none is saved
  QSize minimumSize;    // the window's smallest client size
  QMargins frame;       // the frame around the client area (0 where unknown)
  std::vector<QRect> areas;  // the screens' available areas; the first is the primary screen
  QPoint pointer;
};

// The index into areas of the screen the window opens on: the one that holds most of the saved
// frame, else (no saved place, or off every screen) the one under the pointer, else the primary.
// -1 without screens.
int ChooseScreenArea(const PlacementRequest& request);
// The client rectangle on that screen; the saved rectangle when no screen is known.
QRect PlaceWindow(const PlacementRequest& request);
// A client rectangle moved (and shrunk, not below minimum) until its frame lies wholly in area.
QRect FitIntoArea(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum);
