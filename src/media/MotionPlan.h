// How a source's motion reaches PAL DV, which shows 50 fields a second, bottom field first: as 25 whole
// pictures a second, as 50 pictures woven into fields, or, for a PAL picture already interlaced, with
// its lines kept as they are.
#pragma once
#include "media/PictureGeometry.h"

struct SourceMotion {
  double frameRate = 0;  // frames a second as stored (an interlaced frame is two fields); 0: unknown
  bool interlaced = false;
};

enum class MotionPlan {
  PICTURES,   // 25 pictures a second; both fields of a frame show the same instant
  FIELDS,     // 50 pictures a second (fields made whole, or frames as they come), each one field
  PAL_LINES,  // 720 x 576 interlaced at 25 frames a second: not scaled, put into DV's field order
};

// Pictures a second from which the motion needs both fields of each frame: above 30p, below 48p.
constexpr double FIELD_MOTION_RATE = 40.0;

MotionPlan PlanMotion(const SourceMotion& motion, const SourcePicture& picture, const PictureGeometry& geometry);
