#include "media/CVideoFilter.h"

#include <cmath>
#include <cstdio>

#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

extern "C" {
#include <libavutil/display.h>
}

namespace {
std::string Rotation(int rotation) {
  // The trailing comma joins the step to the next; an upright picture adds nothing.
  if (rotation == 90) return "transpose=clock,";
  if (rotation == 180) return "hflip,vflip,";
  if (rotation == 270) return "transpose=cclock,";
  return "";
}

std::string Placement(const PictureGeometry& geometry) {
  char text[96];
  // A negative offset means the scaled picture overhangs the frame: 720 x 720 at y -72 gives
  // crop=720:576:0:72, while 720 x 432 at y 72 is padded instead.
  if (geometry.x < 0 || geometry.y < 0) {
    std::snprintf(text, sizeof text, "crop=%d:%d:%d:%d", DV_WIDTH, DV_HEIGHT, -geometry.x, -geometry.y);
  } else {
    std::snprintf(text, sizeof text, "pad=%d:%d:%d:%d:black", DV_WIDTH, DV_HEIGHT, geometry.x, geometry.y);
  }
  return text;
}
}  // namespace

std::string BuildVideoFilter(const SourcePicture& source, const PictureGeometry& geometry, MotionPlan plan,
                             bool deinterlace) {
  std::string aspect = geometry.wide ? "setsar=64/45" : "setsar=16/15";
  // Frames are dropped or repeated to the output's rate before scaling, so no dropped frame is scaled.
  char rate[48];
  if (plan == MotionPlan::PAL_LINES) {
    // Scaled to its own size (colours only, each field apart); a frame with its top field first is
    // moved down a line, which makes its top field the bottom one and keeps every line.
    std::snprintf(rate, sizeof rate, "fps=%d:start_time=0,", FRAMES_PER_SECOND);
    return rate + std::string("fieldorder=bff,scale=720:576:interl=1:out_color_matrix=bt601:out_range=tv,") + aspect +
           ",format=yuv420p";
  }
  bool fields = plan == MotionPlan::FIELDS;
  char scale[128];
  std::snprintf(scale, sizeof scale, "scale=%d:%d:out_color_matrix=bt601:out_range=tv,", geometry.scaledWidth,
                geometry.scaledHeight);
  std::snprintf(rate, sizeof rate, "fps=%d:start_time=0,", fields ? 2 * FRAMES_PER_SECOND : FRAMES_PER_SECOND);
  std::string filter;
  // A field each becomes a whole picture, so the motion of both fields is kept.
  if (deinterlace) filter = fields ? "bwdif=mode=send_field:deint=interlaced," : "yadif=deint=interlaced,";
  filter += rate + Rotation(source.rotation) + scale + Placement(geometry) + "," + aspect;
  // Two pictures make a frame: the first one's lines are its bottom field, DV's first.
  if (fields) filter += ",interlace=scan=bff";
  return filter + ",format=yuv420p";
}

int StreamRotation(const AVStream* stream) {
  const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (!matrix) return 0;
  double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
  // A matrix that gives no angle counts as upright.
  if (std::isnan(angle)) return 0;
  // The matrix gives the counter-clockwise angle; the turn that shows it upright is its opposite.
  int clockwise = static_cast<int>(std::lround(-angle / 90.0)) * 90 % 360;
  return clockwise < 0 ? clockwise + 360 : clockwise;
}

bool CVideoFilter::Open(const AVFrame* first, AVRational timeBase, const std::string& description) {
  const FilterLibrary* filters = GetFilterLibrary();
  if (!filters) return false;
  m_Graph.reset(filters->graph_alloc());
  if (!m_Graph) return false;
  // An unknown aspect, with numerator 0, is taken as square pixels.
  AVRational sampleAspect = first->sample_aspect_ratio.num > 0 ? first->sample_aspect_ratio : AVRational{1, 1};
  char arguments[256];
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                first->width, first->height, first->format, timeBase.num, timeBase.den, sampleAspect.num,
                sampleAspect.den);
  if (filters->graph_create_filter(&m_Source, filters->get_by_name("buffer"), "in", arguments, nullptr,
                                   m_Graph.get()) < 0 ||
      filters->graph_create_filter(&m_Sink, filters->get_by_name("buffersink"), "out", nullptr, nullptr,
                                   m_Graph.get()) < 0) {
    return false;
  }
  AVFilterInOut* outputs = filters->inout_alloc();
  AVFilterInOut* inputs = filters->inout_alloc();
  bool built = outputs && inputs;
  if (built) {
    // The names are seen from the text's side: its open input is fed by the source's output, so
    // the source stands in the outputs list as "in" and the sink in the inputs list as "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_Source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_Sink;
    built = filters->graph_parse_ptr(m_Graph.get(), description.c_str(), &inputs, &outputs, nullptr) >= 0 &&
            filters->graph_config(m_Graph.get(), nullptr) >= 0;
  }
  // Parsing may leave entries in the lists, so they are freed on success and failure alike.
  filters->inout_free(&inputs);
  filters->inout_free(&outputs);
  m_Width = first->width;
  m_Height = first->height;
  m_Format = first->format;
  // Dropping the graph makes IsOpen false again; m_Source and m_Sink belong to it and must not be
  // used afterwards.
  if (!built) m_Graph.reset();
  return built;
}

bool CVideoFilter::Accepts(const AVFrame* frame) const {
  return frame->width == m_Width && frame->height == m_Height && frame->format == m_Format;
}

// The three below run only on a graph Open built, so the library is loaded.
bool CVideoFilter::Push(AVFrame* frame) { return GetFilterLibrary()->buffersrc_add_frame_flags(m_Source, frame, 0) >= 0; }

// endPts is in the time base given to Open; it lets the rate filter repeat the last picture for
// its full duration.
bool CVideoFilter::Close(std::int64_t endPts) { return GetFilterLibrary()->buffersrc_close(m_Source, endPts, 0) >= 0; }

int CVideoFilter::Pull(AVFrame* frame) { return GetFilterLibrary()->buffersink_get_frame(m_Sink, frame); }
