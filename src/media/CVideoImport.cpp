#include "media/CVideoImport.h"

#include <algorithm>

#include "media/ImportInput.h"
#include "media/PictureGeometry.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr AVRational FRAME_TIME_BASE = {1, FRAMES_PER_SECOND};

SourcePicture DescribeSource(AVFormatContext* input, AVStream* stream) {
  SourcePicture source;
  source.width = stream->codecpar->width;
  source.height = stream->codecpar->height;
  AVRational sampleAspect = av_guess_sample_aspect_ratio(input, stream, nullptr);
  source.sampleAspectNum = sampleAspect.num;
  source.sampleAspectDen = sampleAspect.den;
  source.rotation = StreamRotation(stream);
  return source;
}

bool MayBeInterlaced(AVFieldOrder order) { return order != AV_FIELD_PROGRESSIVE; }

// The stream's own word on its fields where it has one, else the first frame's.
SourceMotion DescribeMotion(AVRational rate, AVFieldOrder order, const AVFrame* first) {
  SourceMotion motion;
  if (rate.num > 0 && rate.den > 0) motion.frameRate = av_q2d(rate);
  bool declared = order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
  motion.interlaced = declared || first->interlaced_frame;
  return motion;
}

// The clip starts with its first picture; the sound is placed against that.
std::int64_t ClipOrigin(const AVFormatContext* input, const AVStream* video) {
  // The stream's own start comes first; the container's start is in microseconds and must be
  // rescaled to the stream's time base.
  if (video->start_time != AV_NOPTS_VALUE) return video->start_time;
  if (input->start_time != AV_NOPTS_VALUE) return av_rescale_q(input->start_time, AV_TIME_BASE_Q, video->time_base);
  return 0;
}

std::int64_t OneFrame(const AVStream* video) {
  AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : AVRational{FRAMES_PER_SECOND, 1};
  // At 25 frames a second and a time base of 1/12800 this is 512; the minimum of 1 keeps time
  // moving where a coarse time base would round to 0.
  return std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), video->time_base));
}
}  // namespace

CVideoImport::CVideoImport(const VideoImportOptions& options, const ImportProgress& progress)
    : m_Options(options), m_Progress(progress) {}

int CVideoImport::Run(InputHandle input, int video, const CDvMuxer::Sink& sink) {
  m_Input = std::move(input);
  int opened = OpenSource(video);
  if (opened != MEDIA_DONE) return opened;
  if (!OpenEncoder() || !StartMuxer(sink)) return MEDIA_GRAPH_FAILED;
  int result = Convert();
  bool ended = m_Muxer->End();
  if (m_Muxer->SinkFailed()) return MEDIA_FILE_FAILED;
  if (result != MEDIA_DONE) return result;
  return ended && m_Pairing->GetFrameCount() > 0 ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}

int CVideoImport::OpenSource(int video) {
  int audio = -1;
  if (!SelectStreams(m_Input.get(), video, m_Options.audioStream, audio)) return IMPORT_NO_SUCH_AUDIO;
  m_Video = m_Input->streams[video];
  m_Decoder = OpenStreamDecoder(m_Video);
  m_Filtered.reset(av_frame_alloc());
  if (!m_Decoder || !m_Filtered) return MEDIA_GRAPH_FAILED;
  m_Origin = ClipOrigin(m_Input.get(), m_Video);
  m_FrameDuration = OneFrame(m_Video);
  if (audio >= 0) {
    m_AudioStream = m_Input->streams[audio];
    m_Audio = std::make_unique<CAudioTrack>();
    std::int64_t origin = av_rescale_q(m_Origin, m_Video->time_base, m_AudioStream->time_base);
    // A sound stream that cannot be decoded leaves the clip silent rather than unconverted.
    if (!m_Audio->Open(m_AudioStream, true, origin)) m_Audio.reset();
  }
  m_Picture = DescribeSource(m_Input.get(), m_Video);
  // Read here: once the reading has started, the stream belongs to the reader's thread.
  m_TimeBase = m_Video->time_base;
  m_FrameRate = m_Video->avg_frame_rate.num > 0 ? m_Video->avg_frame_rate : m_Video->r_frame_rate;
  m_FieldOrder = m_Video->codecpar->field_order;
  m_Geometry = PlacePicture(m_Picture, m_Options.aspect, m_Options.fill);
  return MEDIA_DONE;
}

// 720 x 576 yuv420p at 25 frames a second is the 625/50 profile; the sample aspect sets the 16:9 flag.
// Each macroblock is coded as a frame or as two fields, whichever differs less, as DV cameras do: fields
// in motion are not smeared into each other, and still or progressive pictures lose nothing.
bool CVideoImport::OpenEncoder() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  if (!codec) return false;
  m_Encoder.reset(avcodec_alloc_context3(codec));
  if (!m_Encoder) return false;
  m_Encoder->width = DV_WIDTH;
  m_Encoder->height = DV_HEIGHT;
  m_Encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  m_Encoder->time_base = FRAME_TIME_BASE;
  m_Encoder->framerate = AVRational{FRAMES_PER_SECOND, 1};
  m_Encoder->sample_aspect_ratio = m_Geometry.wide ? AVRational{64, 45} : AVRational{16, 15};
  m_Encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
  m_Encoder->thread_count = 0;
  return avcodec_open2(m_Encoder.get(), codec, nullptr) >= 0;
}

bool CVideoImport::StartMuxer(const CDvMuxer::Sink& sink) {
  ParametersHandle video(avcodec_parameters_alloc());
  ParametersHandle audio = CDvSoundPairing::SoundParameters();
  if (!video || !audio || avcodec_parameters_from_context(video.get(), m_Encoder.get()) < 0) return false;
  m_Muxer = std::make_unique<CDvMuxer>(sink);
  if (!m_Muxer->Begin(video.get(), FRAME_TIME_BASE, audio.get(), AVRational{1, DV_AUDIO_RATE})) return false;
  // The pairing keeps a reference to the muxer and a plain pointer to the track, so both must
  // outlive it.
  m_Pairing = std::make_unique<CDvSoundPairing>(*m_Muxer, m_Audio.get(), [this] { return ReportProgress(); });
  return true;
}

int CVideoImport::Convert() {
  m_Size = avio_size(m_Input->pb);
  m_Reader.Start(m_Input.get(), m_Video->index, m_Decoder.get(), m_Audio ? m_AudioStream->index : -1);
  m_Video = nullptr;
  m_AudioStream = nullptr;
  int result = ConvertItems();
  // Only a reading that ran out of memory fails; the end of the file, or any damage in it, is its end.
  if (!m_Reader.Stop() && result == MEDIA_DONE) return MEDIA_GRAPH_FAILED;
  if (result != MEDIA_DONE) return result;
  if (!Finish()) return m_Aborted ? IMPORT_ABORTED : MEDIA_GRAPH_FAILED;
  return MEDIA_DONE;
}

int CVideoImport::ConvertItems() {
  CSourceReader::Item item;
  while (m_Reader.Next(item)) {
    m_Position = item.position;
    bool going = item.picture ? FilterFrame(item.picture.get()) : m_Audio->Feed(item.sound.get()) && m_Pairing->SoundArrived();
    item = {};
    if (m_Aborted) return IMPORT_ABORTED;
    if (!going) return m_Muxer->SinkFailed() ? MEDIA_FILE_FAILED : MEDIA_GRAPH_FAILED;
  }
  return MEDIA_DONE;
}

bool CVideoImport::FilterFrame(AVFrame* frame) {
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) m_NextPts = frame->best_effort_timestamp - m_Origin;
  frame->pts = m_NextPts;
  m_NextPts += frame->pkt_duration > 0 ? frame->pkt_duration : m_FrameDuration;
  if (!m_Filter.IsOpen() && !OpenFilter(frame)) return false;
  // A stream that changes its picture size mid-way keeps the frames of its first size.
  if (!m_Filter.Accepts(frame)) return true;
  return m_Filter.Push(frame) && DrainFilter();
}

// The plan for the motion needs the first frame: many streams tell their fields only in their frames.
bool CVideoImport::OpenFilter(const AVFrame* first) {
  SourceMotion motion = DescribeMotion(m_FrameRate, m_FieldOrder, first);
  MotionPlan plan = PlanMotion(motion, m_Picture, m_Geometry);
  bool deinterlace = motion.interlaced || MayBeInterlaced(m_FieldOrder);
  return m_Filter.Open(first, m_TimeBase, BuildVideoFilter(m_Picture, m_Geometry, plan, deinterlace));
}

// One pushed frame may give none, one or several, since the filter drops or repeats pictures to
// reach 25 a second.
bool CVideoImport::DrainFilter() {
  for (;;) {
    int pulled = m_Filter.Pull(m_Filtered.get());
    if (pulled == AVERROR(EAGAIN) || pulled == AVERROR_EOF) return true;
    if (pulled < 0) return false;
    bool encoded = Encode(m_Filtered.get());
    av_frame_unref(m_Filtered.get());
    if (!encoded) return false;
  }
}

bool CVideoImport::Encode(AVFrame* frame) {
  // The frame's field order goes into the DV frame's video control pack: PAL DV is bottom field first.
  if (frame) frame->top_field_first = 0;
  if (avcodec_send_frame(m_Encoder.get(), frame) < 0) return false;
  for (;;) {
    PacketHandle packet(av_packet_alloc());
    if (!packet) return false;
    int received = avcodec_receive_packet(m_Encoder.get(), packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0 || packet->size != static_cast<int>(FRAME_SIZE)) return false;
    if (!m_Pairing->AddFrame(std::move(packet))) return false;
  }
}

bool CVideoImport::Finish() {
  if (m_Filter.IsOpen() && !(m_Filter.Close(m_NextPts) && DrainFilter())) return false;
  if (!Encode(nullptr)) return false;
  if (m_Audio && !m_Audio->Finish()) return false;
  return m_Pairing->Finish();
}

bool CVideoImport::ReportProgress() {
  if (!m_Progress) return true;
  if (!m_Progress(Permille(m_Position, m_Size))) m_Aborted = true;
  return !m_Aborted;
}
