#include "media/PictureGeometry.h"

#include <algorithm>
#include <cmath>

#include "video/IFrameCodec.h"

namespace {
double DisplayAspect(const SourcePicture& source) {
  double sampleAspect = 1.0;
  if (source.sampleAspectNum > 0 && source.sampleAspectDen > 0) {
    sampleAspect = static_cast<double>(source.sampleAspectNum) / source.sampleAspectDen;
  }
  double aspect = source.width * sampleAspect / source.height;
  bool quarterTurn = source.rotation == 90 || source.rotation == 270;
  return quarterTurn ? 1.0 / aspect : aspect;
}

// yuv420p needs even sizes; never below 2 however thin the picture.
// Filling with a picture of extreme shape would scale it to many times the frame before the crop.
constexpr double MOST_FILLED_ASPECT = 20.0;

int EvenAtLeastTwo(double value) { return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2); }
}  // namespace

PictureGeometry PlacePicture(const SourcePicture& source, ImportAspect aspect, bool fill) {
  PictureGeometry geometry;
  double display = source.width > 0 && source.height > 0 ? DisplayAspect(source) : 4.0 / 3.0;
  geometry.wide = aspect == ImportAspect::WIDE || (aspect == ImportAspect::AUTO && display > WIDE_ASPECT_THRESHOLD);
  double frameAspect = geometry.wide ? 16.0 / 9.0 : 4.0 / 3.0;
  if (fill) display = std::clamp(display, 1.0 / MOST_FILLED_ASPECT, MOST_FILLED_ASPECT);
  // Wider than the frame: full width when fitting, full height when filling; and the other way round.
  bool fullWidth = (display >= frameAspect) != fill;
  if (fullWidth) {
    geometry.scaledWidth = DV_WIDTH;
    geometry.scaledHeight = EvenAtLeastTwo(DV_HEIGHT * frameAspect / display);
  } else {
    geometry.scaledWidth = EvenAtLeastTwo(DV_WIDTH * display / frameAspect);
    geometry.scaledHeight = DV_HEIGHT;
  }
  geometry.x = (DV_WIDTH - geometry.scaledWidth) / 2 / 2 * 2;
  geometry.y = (DV_HEIGHT - geometry.scaledHeight) / 2 / 2 * 2;
  return geometry;
}
