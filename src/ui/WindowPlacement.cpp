/*
 * Works out the client rectangle a window opens with. PlaceWindow has ChooseScreenArea pick a
 * screen, then fits the saved place into it or centres the window there. Overlap and fit are
 * judged with the frame included, while the rectangles passed in and returned are client areas. No
 * state is kept between calls.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace {
QRect WithFrame(const QRect& client, const QMargins& frame) { return client.marginsAdded(frame); }

int AreaUnder(const std::vector<QRect>& areas, const QPoint& point) {
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (areas[i].contains(point)) return static_cast<int>(i);
  }
  return -1;
}

// A null QRect has width and height both 0, so a saved place with one of them 0 still counts;
// WantedSize then uses the default size.
bool HasSavedPlace(const PlacementRequest& request) { return !request.saved.isNull(); }

QSize WantedSize(const PlacementRequest& request) {
  QSize saved = request.saved.size();
  return HasSavedPlace(request) && saved.width() > 0 && saved.height() > 0 ? saved : request.defaultSize;
}
}  // namespace

int ChooseScreenArea(const PlacementRequest& request) {
  if (request.areas.empty()) return -1;
  if (HasSavedPlace(request)) {
    QRect frame = WithFrame(QRect(request.saved.topLeft(), WantedSize(request)), request.frame);
    int best = -1;
    long long bestArea = 0;
    for (std::size_t i = 0; i < request.areas.size(); ++i) {
      QRect common = request.areas[i].intersected(frame);
      long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
      // Strictly greater: equal overlaps go to the earlier screen, and a screen without overlap is
      // not picked.
      if (area > bestArea) {
        bestArea = area;
        best = static_cast<int>(i);
      }
    }
    if (best >= 0) return best;
  }
  int under = AreaUnder(request.areas, request.pointer);
  return under >= 0 ? under : 0;
}

QRect FitIntoArea(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum) {
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // Never larger than the area, unless the window cannot be made that small.
  int width = std::max(std::min(client.width(), area.width() - frameWidth), minimum.width());
  int height = std::max(std::min(client.height(), area.height() - frameHeight), minimum.height());
  // The frame's right and bottom edges inside first, then its left and top: a window larger than the
  // area keeps its title bar on the screen.
  int left = std::min(client.left(), area.left() + area.width() - frameWidth - width + frame.left());
  // For an area from 0 to 1040, a frame of 30 above and 10 below and a height of 400, a top of 900
  // becomes 1040 - 40 - 400 + 30 = 630, and the frame ends at 1040.
  int top = std::min(client.top(), area.top() + area.height() - frameHeight - height + frame.top());
  left = std::max(left, area.left() + frame.left());
  top = std::max(top, area.top() + frame.top());
  return QRect(left, top, width, height);
}

QRect PlaceWindow(const PlacementRequest& request) {
  int index = ChooseScreenArea(request);
  QSize size = WantedSize(request);
  if (index < 0) return HasSavedPlace(request) ? QRect(request.saved.topLeft(), size) : QRect(QPoint(), size);
  const QRect& area = request.areas[static_cast<std::size_t>(index)];
  QRect frame = WithFrame(QRect(request.saved.topLeft(), size), request.frame);
  // Without overlap the index came from the pointer or the primary screen, so the saved position
  // is dropped but a usable saved size is kept.
  if (HasSavedPlace(request) && area.intersects(frame)) {
    return FitIntoArea(QRect(request.saved.topLeft(), size), request.frame, area, request.minimumSize);
  }
  // Off every screen, or never saved: centred on the screen under the pointer.
  QRect fitted = FitIntoArea(QRect(area.topLeft(), size), request.frame, area, request.minimumSize);
  QRect framed = WithFrame(fitted, request.frame);
  framed.moveCenter(area.center());
  QRect centred = framed.marginsRemoved(request.frame);
  // Centring a window whose minimum exceeds the area pushes its top-left corner outside; this
  // second fit brings it back.
  return FitIntoArea(centred, request.frame, area, request.minimumSize);
}
