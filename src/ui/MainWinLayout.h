// The main window's template: every control with its id, kind, place in dialog units and resize
// anchors, in tab order; and the conversion of dialog units to pixels through a font's base units.
// The template's sizes are what the controls prefer; the window's layouts give each control at least
// what its text needs, so nothing is cut off at any font or scale factor.
#pragma once
#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <array>

enum class ControlKind { BUTTON, LABEL, SUNKEN_LABEL, PICTURE_BOX, GROUP_BOX, DROP_DOWN, SLOT_LIST,
                         PROGRESS, PERCENT_LABEL, CHECK_BUTTON };

// Resize anchors: what follows a growth of the client area by dx, dy.
constexpr int ANCHOR_MOVE_X = 1;
constexpr int ANCHOR_MOVE_Y = 2;
constexpr int ANCHOR_GROW_X = 4;
constexpr int ANCHOR_GROW_Y = 8;

struct ControlTemplate {
  int id;
  ControlKind kind;
  int x, y, width, height;  // dialog units
  int anchors;
};

// Control ids of the window.
constexpr int ID_CLIP_NAME = 1001, ID_CLIP_DURATION = 1002, ID_PREVIEW_BOX = 1003, ID_CARD_LIST = 1004,
              ID_CAPACITY = 1005, ID_FREE = 1006, ID_CLOCK_BOX = 1007, ID_PROGRESS = 1008, ID_PERCENT = 1009,
              ID_SLOT_LIST = 1010, ID_LANGUAGE_LIST = 1013;
constexpr int ID_READ_CLIP = 2001, ID_FORMAT = 2002, ID_ABORT = 2003, ID_WRITE_CLIP = 2004,
              ID_DELETE_CLIP = 2005, ID_OPEN_CLIP = 2006, ID_PREVIEW = 2007, ID_PREVIEW_CLIP = 2008,
              ID_CREATE_CLOCK = 2017, ID_READ_CLOCK = 2019, ID_WRITE_CLOCK = 2020, ID_REFRESH = 2021,
              ID_LOOP = 2025;

constexpr int MAIN_WINDOW_WIDTH_DU = 400;
constexpr int MAIN_WINDOW_HEIGHT_DU = 447;

// How the controls left of the card are arranged: TALL, the template's one column (the clip and then
// the clock); SHORT, for screens too low for that column, the clock's column beside the clip's.
enum class Arrangement { TALL, SHORT };

constexpr std::array<ControlTemplate, 33> MAIN_WINDOW_CONTROLS = {{
    {2006, ControlKind::BUTTON, 4, 24, 136, 14, 0},
    {2010, ControlKind::LABEL, 12, 60, 28, 12, 0},
    {1001, ControlKind::SUNKEN_LABEL, 44, 60, 88, 12, 0},
    {2011, ControlKind::LABEL, 12, 76, 28, 12, 0},
    {1002, ControlKind::SUNKEN_LABEL, 44, 76, 88, 12, 0},
    {1003, ControlKind::PICTURE_BOX, 12, 97, 120, 90, 0},
    {2007, ControlKind::BUTTON, 12, 192, 120, 14, 0},
    {2004, ControlKind::BUTTON, 4, 220, 136, 14, 0},
    {2001, ControlKind::BUTTON, 4, 236, 136, 14, 0},
    {2018, ControlKind::GROUP_BOX, 4, 256, 136, 108, 0},
    {1007, ControlKind::PICTURE_BOX, 12, 268, 120, 90, 0},
    {2017, ControlKind::BUTTON, 4, 372, 136, 14, 0},
    {2020, ControlKind::BUTTON, 4, 388, 136, 14, 0},
    {2019, ControlKind::BUTTON, 4, 404, 136, 14, 0},
    {2012, ControlKind::LABEL, 160, 8, 64, 12, 0},
    {1004, ControlKind::DROP_DOWN, 228, 8, 88, 64, 0},
    {2021, ControlKind::BUTTON, 320, 8, 76, 14, 0},
    {2013, ControlKind::GROUP_BOX, 152, 28, 244, 76, 0},
    {2014, ControlKind::LABEL, 160, 44, 35, 12, 0},
    {1005, ControlKind::SUNKEN_LABEL, 200, 44, 136, 12, 0},
    {2015, ControlKind::LABEL, 160, 60, 35, 12, 0},
    {1006, ControlKind::SUNKEN_LABEL, 200, 60, 136, 12, 0},
    {2002, ControlKind::BUTTON, 200, 84, 136, 14, 0},
    {2016, ControlKind::GROUP_BOX, 152, 112, 244, 304, ANCHOR_GROW_X | ANCHOR_GROW_Y},
    {1010, ControlKind::SLOT_LIST, 160, 124, 224, 264, ANCHOR_GROW_X | ANCHOR_GROW_Y},
    {2008, ControlKind::BUTTON, 160, 396, 84, 14, ANCHOR_MOVE_Y},
    {2005, ControlKind::BUTTON, 248, 396, 84, 14, ANCHOR_MOVE_Y},
    {1013, ControlKind::DROP_DOWN, 4, 4, 136, 64, 0},
    {1008, ControlKind::PROGRESS, 4, 428, 296, 14, ANCHOR_MOVE_Y | ANCHOR_GROW_X},
    {1009, ControlKind::PERCENT_LABEL, 308, 428, 24, 14, ANCHOR_MOVE_X | ANCHOR_MOVE_Y},
    {2003, ControlKind::BUTTON, 336, 428, 56, 14, ANCHOR_MOVE_X | ANCHOR_MOVE_Y},
    {2009, ControlKind::GROUP_BOX, 4, 44, 136, 168, 0},
    {2025, ControlKind::CHECK_BUTTON, 336, 396, 48, 14, ANCHOR_MOVE_Y},
}};

// Dialog base units of a font: the average width of the Latin letters (rounded) and the line height.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
  static DialogBaseUnits Of(const QFont& font);
  int ToPixelsX(int units) const { return units * x / 4; }
  int ToPixelsY(int units) const { return units * y / 8; }
  QRect ToPixels(int left, int top, int width, int height) const;
};

// The dialog font, the size the dialog-unit layout is drawn for: the first of these proportional
// sans-serif faces that is installed, at 8 points.
inline const QStringList DIALOG_FONT_FAMILIES = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "sans-serif"};
constexpr int DIALOG_FONT_POINTS = 8;
QFont DialogFont();
// A control's rectangle after the client area grew by dx, dy, by its anchors.
QRect ApplyAnchors(const QRect& place, int anchors, int dx, int dy);
