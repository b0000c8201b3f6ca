/*
 * Chooses how motion reaches DV from the rate of distinct pictures first, then from whether the
 * lines can stay where they are.
 */
#include "media/MotionPlan.h"

#include <cmath>

#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr double RATE_TOLERANCE = 0.01;

bool FillsFrameUnscaled(const SourcePicture& picture, const PictureGeometry& geometry) {
  return picture.width == DV_WIDTH && picture.height == DV_HEIGHT && picture.rotation == 0 &&
         geometry.scaledWidth == DV_WIDTH && geometry.scaledHeight == DV_HEIGHT && geometry.x == 0 && geometry.y == 0;
}
}  // namespace

MotionPlan PlanMotion(const SourceMotion& motion, const SourcePicture& picture, const PictureGeometry& geometry) {
  double pictures = motion.interlaced ? 2 * motion.frameRate : motion.frameRate;
  // 25 interlaced frames count as 50 pictures and pass the limit of 40; 30 progressive ones, or an
  // unknown rate of 0, stop here.
  if (pictures < FIELD_MOTION_RATE) return MotionPlan::PICTURES;
  bool palRate = std::abs(motion.frameRate - FRAMES_PER_SECOND) < RATE_TOLERANCE;
  if (motion.interlaced && palRate && FillsFrameUnscaled(picture, geometry)) return MotionPlan::PAL_LINES;
  return MotionPlan::FIELDS;
}
