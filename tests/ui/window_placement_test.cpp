/*
 * Runs PlaceWindow over a table of saved places and screens, with no real window or display
 * involved. Each case becomes one PlacementRequest, which shares its frame, minimum and default
 * size with the others. ChooseScreenArea must pick the expected area from that request, and
 * PlaceWindow must return a client rectangle whose frame also fits there. A screen too small for
 * the minimum size follows a separate branch.
 */
#include <gtest/gtest.h>

#include "ui/WindowPlacement.h"

namespace {
// Left, top, right and bottom. Expected rectangles exclude this frame, so on the 800 x 500 screen
// the largest client area is 800 - 4 - 4 = 792 by 500 - 30 - 4 = 466, at (4, 30).
const QMargins FRAME(4, 30, 4, 4);
const QSize MINIMUM(735, 382);
const QSize DEFAULT_SIZE(922, 726);

// The screens of the cases in logical pixels: 1600 x 1000 at 2x, 1280 x 720 at 1.5x, 1366 x 768 at 1x.
const QRect AT_2X(0, 0, 800, 500);
const QRect AT_1_5X(0, 0, 853, 480);
const QRect AT_1X(0, 0, 1366, 768);

bool WhollyIn(const QRect& client, const QRect& area) { return area.contains(client.marginsAdded(FRAME)); }

TEST(WindowPlacementTest, TheWindowOpensWhollyOnAScreenAndNoLargerThanIt) {
  struct Case {
    const char* why;
    QRect saved;
    std::vector<QRect> areas;
    QPoint pointer;
    QRect expected;  // empty: only "wholly on areas[screen]" is checked
    int screen;
  };
  // Centring counts the frame: 922 x 726 becomes 930 x 760, which leaves (1366 - 930) / 2 = 218
  // and (768 - 760) / 2 = 4, so the client starts at (222, 34).
  const Case cases[] = {
      {"never saved: centred", {}, {AT_1X}, {10, 10}, QRect(222, 34, 922, 726), 0},
      {"never saved at 2x: the screen's size", {}, {AT_2X}, {10, 10}, QRect(4, 30, 792, 466), 0},
      {"never saved at 1.5x", {}, {AT_1_5X}, {10, 10}, QRect(4, 30, 845, 446), 0},
      {"saved where it fits: kept", QRect(100, 50, 800, 600), {AT_1X}, {}, QRect(100, 50, 800, 600), 0},
      {"saved at 2x, reopened there: the title bar on the screen", QRect(0, -188, 1400, 1452), {AT_2X}, {},
       QRect(4, 30, 792, 466), 0},
      {"saved right of and above the screen, narrower than the minimum", QRect(1400, -104, 700, 726),
       {QRect(0, 0, 1600, 1000)}, {}, QRect(861, 30, 735, 726), 0},
      {"saved off every screen: centred on the screen under the pointer", QRect(5000, 5000, 800, 600),
       {AT_1X, QRect(1366, 0, 1920, 1080)}, {2000, 500}, QRect(1366 + 560, 253, 800, 600), 1},
      {"a second screen that has gone: back on the one that is left", QRect(1500, 100, 800, 600), {AT_1X}, {5, 5},
       QRect(283, 97, 800, 600), 0},
      {"mostly on the second screen: moved onto it", QRect(1300, 100, 800, 600), {AT_1X, QRect(1366, 0, 1920, 1080)},
       {}, QRect(1370, 100, 800, 600), 1},
      {"smaller than the minimum: the minimum", QRect(10, 40, 100, 100), {AT_1X}, {}, QRect(10, 40, 735, 382), 0},
      {"a screen smaller than the minimum: title bar kept on it", {}, {QRect(0, 0, 640, 400)}, {}, {}, -1},
  };
  for (const Case& entry : cases) {
    PlacementRequest request;
    request.saved = entry.saved;
    request.defaultSize = DEFAULT_SIZE;
    request.minimumSize = MINIMUM;
    request.frame = FRAME;
    request.areas = entry.areas;
    request.pointer = entry.pointer;
    QRect placed = PlaceWindow(request);
    if (entry.screen >= 0) {
      EXPECT_EQ(ChooseScreenArea(request), entry.screen) << entry.why;
      EXPECT_TRUE(WhollyIn(placed, entry.areas[static_cast<std::size_t>(entry.screen)])) << entry.why;
      if (!entry.expected.isEmpty()) {
        EXPECT_EQ(placed, entry.expected) << entry.why;
      }
    } else {
      // Too small a screen: the minimum size, its frame's top left corner on the screen.
      EXPECT_EQ(placed.size(), MINIMUM) << entry.why;
      // Taking the frame off again gives the outer corner, which must be the screen's origin; the
      // far edges may hang over.
      EXPECT_EQ(placed.topLeft() - QPoint(FRAME.left(), FRAME.top()), QPoint(0, 0)) << entry.why;
    }
  }
}
}  // namespace
