// Where a source picture lands in the 720 x 576 PAL frame: which DV aspect (4:3 or 16:9) the clip
// gets, and the size the picture is scaled to, with black bars or cropping around it.
#pragma once
#include "video/IVideoImporter.h"

struct SourcePicture {
  int width = 0;
  int height = 0;
  int sampleAspectNum = 0;  // 0/0 or 0/x: square pixels
  int sampleAspectDen = 0;
  int rotation = 0;  // clockwise degrees that make it upright: 0, 90, 180 or 270
};

struct PictureGeometry {
  bool wide = false;  // 16:9 DV
  int scaledWidth = 0;  // the upright picture after scaling, in frame pixels (even)
  int scaledHeight = 0;
  int x = 0;  // where it starts in the frame; negative when cropped
  int y = 0;
};

// Display aspect above this is 16:9 DV, at or below it 4:3 (between 4:3 = 1.33 and 16:9 = 1.78).
constexpr double WIDE_ASPECT_THRESHOLD = 1.55;

PictureGeometry PlacePicture(const SourcePicture& source, ImportAspect aspect, bool fill);
