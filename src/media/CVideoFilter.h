// The picture path of a video conversion: decoded frames of any size, rate and pixel format through
// one filter graph (25 pictures a second, or 50 woven into fields bottom field first; upright, scaled
// to 720 x 576 with black bars or cropped, BT.601) to the yuv420p frames the DV encoder takes.
#pragma once
#include <cstdint>
#include <string>

#include "media/ConversionHandles.h"
#include "media/FfmpegHandles.h"
#include "media/MotionPlan.h"
#include "media/PictureGeometry.h"

// The filter graph text for a source: also what the ffmpeg command line is given to do the same.
// deinterlace: the source is or may be interlaced (only frames marked interlaced are made whole).
std::string BuildVideoFilter(const SourcePicture& source, const PictureGeometry& geometry, MotionPlan plan,
                             bool deinterlace);

// The clockwise turn (0, 90, 180, 270) that shows the stream upright, from its display matrix.
int StreamRotation(const AVStream* stream);

class CVideoFilter {
public:
  // A graph for frames like first (size, format, sample aspect) with timestamps in timeBase.
  bool Open(const AVFrame* first, AVRational timeBase, const std::string& description);
  bool IsOpen() const { return m_Graph != nullptr; }
  // True when the frame has the size and format the graph was made for.
  bool Accepts(const AVFrame* frame) const;
  // Takes the frame's data (the frame is left empty). False when the graph fails.
  bool Push(AVFrame* frame);
  // No more frames; the last one lasts until endPts.
  bool Close(std::int64_t endPts);
  // 0 with a filtered frame, AVERROR(EAGAIN) when none is ready, AVERROR_EOF after the last.
  int Pull(AVFrame* frame);

private:
  FilterGraphHandle m_Graph;
  AVFilterContext* m_Source = nullptr;
  AVFilterContext* m_Sink = nullptr;
  int m_Width = 0;
  int m_Height = 0;
  int m_Format = -1;
};
