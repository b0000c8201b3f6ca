/*
 * Compressed packets go in through Feed and PCM comes out through Take and Drop, with the queue
 * between them. Feed runs Receive, which passes each decoded frame to Resample; that has Configure
 * check the resampler and Convert append the output to the queue. Open has to succeed before
 * anything else is called, and Finish comes after the last packet. m_Produced counts what Convert
 * has queued, so a replacement resampler knows where to continue.
 */
#include "media/CAudioTrack.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {
constexpr AVSampleFormat DV_SAMPLE_FORMAT = AV_SAMPLE_FMT_S16;
// One frame's length: gaps and overlaps in the timestamps beyond it are made up or cut.
constexpr double LARGEST_UNCORRECTED_GAP = 0.02;
constexpr int MICROSECONDS = 1000000;

// A frame that gives only a channel count gets FFmpeg's default layout for it, so 2 channels
// become stereo. The caller owns the result and must uninit it.
AVChannelLayout InputLayout(const AVFrame* frame) {
  AVChannelLayout layout = {};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&layout, &frame->ch_layout) < 0) {
    av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
  }
  return layout;
}
}  // namespace

CAudioTrack::~CAudioTrack() { av_channel_layout_uninit(&m_InputLayout); }

bool CAudioTrack::Open(const AVStream* stream, bool followTimestamps, std::int64_t origin) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  m_Decoder.reset(avcodec_alloc_context3(codec));
  m_Frame.reset(av_frame_alloc());
  // Room for 9600 samples, five frames of 1920, to begin with; av_audio_fifo_write enlarges the
  // queue when more arrives.
  m_Queue.reset(av_audio_fifo_alloc(DV_SAMPLE_FORMAT, 2, DV_AUDIO_RATE / 5));
  if (!m_Decoder || !m_Frame || !m_Queue) return false;
  if (avcodec_parameters_to_context(m_Decoder.get(), stream->codecpar) < 0) return false;
  m_Decoder->pkt_timebase = stream->time_base;
  if (avcodec_open2(m_Decoder.get(), codec, nullptr) < 0) return false;
  m_TimeBase = stream->time_base;
  m_Origin = origin;
  m_FollowTimestamps = followTimestamps;
  return true;
}

bool CAudioTrack::Feed(const AVPacket* packet) {
  // A damaged packet is lost sound, not a failed conversion: the timestamps fill its place.
  if (avcodec_send_packet(m_Decoder.get(), packet) < 0) return true;
  return Receive();
}

bool CAudioTrack::Finish() {
  // A null packet puts the decoder into draining, so Receive gets the frames it held back. The
  // resampler's own tail comes after them, and there is no resampler if no frame was ever decoded.
  avcodec_send_packet(m_Decoder.get(), nullptr);
  if (!Receive()) return false;
  return !m_Resampler || Convert(nullptr, 0);
}

bool CAudioTrack::Receive() {
  for (;;) {
    int received = avcodec_receive_frame(m_Decoder.get(), m_Frame.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return true;  // this frame is lost; the decoder goes on with the next packet
    bool resampled = Resample(m_Frame.get());
    // Unreferenced before the result is checked, so the frame's buffers are released on failure
    // too.
    av_frame_unref(m_Frame.get());
    if (!resampled) return false;
  }
}

bool CAudioTrack::Resample(const AVFrame* frame) {
  // A frame without samples, rate or channels is passed over as success, which keeps zero rates
  // out of the resampler and the rescaling below.
  if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0 || frame->nb_samples <= 0) return true;
  if (!Configure(frame)) return false;
  if (m_FollowTimestamps && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    std::int64_t start = av_rescale_q(frame->best_effort_timestamp - m_Origin, m_TimeBase, AVRational{1, MICROSECONDS});
    // The resampler measures time in 1 / (input rate x output rate).
    swr_next_pts(m_Resampler.get(), av_rescale(start, static_cast<std::int64_t>(m_InputRate) * DV_AUDIO_RATE, MICROSECONDS));
  }
  return Convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
}

// A resampler for the frame's rate, layout and format; a stream that changes them mid-way gets a new
// one that carries on where the last one ended.
bool CAudioTrack::Configure(const AVFrame* frame) {
  AVChannelLayout layout = InputLayout(frame);
  bool same = m_Resampler && frame->sample_rate == m_InputRate && frame->format == m_InputFormat &&
              av_channel_layout_compare(&layout, &m_InputLayout) == 0;
  if (same) {
    av_channel_layout_uninit(&layout);
    return true;
  }
  // The old resampler still holds a few samples; they must be queued before it is replaced, or
  // they would be lost and m_Produced would fall short.
  if (m_Resampler && !Convert(nullptr, 0)) {
    av_channel_layout_uninit(&layout);
    return false;
  }
  av_channel_layout_uninit(&m_InputLayout);
  // Ownership of the layout moves to the member here, so the local copy is not uninitialised on
  // this path.
  m_InputLayout = layout;
  m_InputRate = frame->sample_rate;
  m_InputFormat = frame->format;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* resampler = nullptr;
  if (swr_alloc_set_opts2(&resampler, &stereo, DV_SAMPLE_FORMAT, DV_AUDIO_RATE, &m_InputLayout,
                          static_cast<AVSampleFormat>(m_InputFormat), m_InputRate, 0, nullptr) < 0) {
    return false;
  }
  m_Resampler.reset(resampler);
  if (m_FollowTimestamps) {
    av_opt_set_double(resampler, "min_comp", 0.001, 0);
    av_opt_set_double(resampler, "min_hard_comp", LARGEST_UNCORRECTED_GAP, 0);
    // Counted in input samples: the time the queue has reached.
    av_opt_set_int(resampler, "first_pts", av_rescale(m_Produced, m_InputRate, DV_AUDIO_RATE), 0);
  }
  return swr_init(resampler) >= 0;
}

// A null input with count 0 flushes the resampler. The room asked for is an upper bound, so only
// the converted count is queued and added to m_Produced.
bool CAudioTrack::Convert(const std::uint8_t** input, int count) {
  int room = swr_get_out_samples(m_Resampler.get(), count);
  if (room < 0) return false;
  if (room == 0) return true;
  m_Converted.resize(static_cast<std::size_t>(room) * DV_AUDIO_BYTES_PER_SAMPLE);
  std::uint8_t* output = m_Converted.data();
  int converted = swr_convert(m_Resampler.get(), &output, room, input, count);
  if (converted < 0) return false;
  void* data[1] = {output};
  if (converted > 0 && av_audio_fifo_write(m_Queue.get(), data, converted) < converted) return false;
  m_Produced += converted;
  return true;
}

int CAudioTrack::GetQueued() const { return av_audio_fifo_size(m_Queue.get()); }

// With 500 samples queued and 1920 wanted, 2000 bytes are sound and the remaining 5680 are zeroed.
// A failed read counts as 0 samples and gives silence throughout.
void CAudioTrack::Take(std::uint8_t* out, int count) {
  void* data[1] = {out};
  int got = std::max(0, av_audio_fifo_read(m_Queue.get(), data, count));
  std::memset(out + static_cast<std::size_t>(got) * DV_AUDIO_BYTES_PER_SAMPLE, 0,
              static_cast<std::size_t>(count - got) * DV_AUDIO_BYTES_PER_SAMPLE);
}

int CAudioTrack::Drop(int count) {
  int dropped = std::min(count, GetQueued());
  av_audio_fifo_drain(m_Queue.get(), dropped);
  return dropped;
}
