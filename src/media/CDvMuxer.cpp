/*
 * Packets pass through FFmpeg's interleaving queue and the muxer into a custom output context,
 * whose write callback hands the bytes to the sink. Begin comes first and works once per object,
 * then the writes, then End. Muxer and sink failures are latched in separate flags, so a failure
 * early on still shows in End.
 */
#include "media/CDvMuxer.h"

#include <utility>

namespace {
constexpr int OUTPUT_BUFFER_SIZE = 144000;  // one frame: the muxer's writes reach the sink frame by frame
}

CDvMuxer::CDvMuxer(Sink sink) : m_Sink(std::move(sink)) {}

CDvMuxer::~CDvMuxer() {
  if (m_Context) avformat_free_context(m_Context);
  if (m_Output) {
    // The buffer is freed through the context, which may have replaced the one it was given;
    // avio_context_free leaves it alone.
    av_freep(&m_Output->buffer);
    avio_context_free(&m_Output);
  }
}

int CDvMuxer::Deliver(void* opaque, std::uint8_t* bytes, int length) {
  auto* self = static_cast<CDvMuxer*>(opaque);
  if (length <= 0) return 0;
  // After one refusal the sink is not called again, so it never receives bytes that follow a hole.
  if (self->m_SinkFailed || !self->m_Sink(bytes, static_cast<std::size_t>(length))) {
    self->m_SinkFailed = true;
    return AVERROR(EIO);
  }
  return length;
}

bool CDvMuxer::AddStream(const AVCodecParameters* parameters, AVRational timeBase) {
  AVStream* stream = avformat_new_stream(m_Context, nullptr);
  if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) return false;
  // The source container's tag is cleared so that the muxer does not judge the stream by it.
  stream->codecpar->codec_tag = 0;
  stream->time_base = timeBase;
  // Kept because avformat_write_header may change the stream's time base, and Write needs the
  // original to rescale from.
  m_InputTimeBase[m_StreamCount++] = timeBase;
  return true;
}

bool CDvMuxer::Begin(const AVCodecParameters* video, AVRational videoTimeBase, const AVCodecParameters* audio,
                     AVRational audioTimeBase) {
  if (m_Context || avformat_alloc_output_context2(&m_Context, nullptr, "dv", nullptr) < 0) return false;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(OUTPUT_BUFFER_SIZE));
  if (!buffer) return false;
  m_Output = avio_alloc_context(buffer, OUTPUT_BUFFER_SIZE, 1, this, nullptr, &CDvMuxer::Deliver, nullptr);
  if (!m_Output) {
    av_free(buffer);
    return false;
  }
  m_Context->pb = m_Output;
  m_Context->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (!AddStream(video, videoTimeBase)) return false;
  if (audio && !AddStream(audio, audioTimeBase)) return false;
  m_Started = avformat_write_header(m_Context, nullptr) >= 0;
  return m_Started;
}

bool CDvMuxer::Write(AVPacket* packet, int streamIndex) {
  // Without audio the stream count is 1, so WriteAudio fails here.
  if (!m_Started || m_Failed || streamIndex >= m_StreamCount) return false;
  packet->stream_index = streamIndex;
  packet->pos = -1;
  av_packet_rescale_ts(packet, m_InputTimeBase[streamIndex], m_Context->streams[streamIndex]->time_base);
  // This call takes over the packet's reference and leaves the packet blank, so the caller cannot
  // reuse its data.
  if (av_interleaved_write_frame(m_Context, packet) < 0) m_Failed = true;
  return !m_Failed;
}

bool CDvMuxer::End() {
  if (!m_Started) return false;
  m_Started = false;
  if (av_write_trailer(m_Context) < 0) m_Failed = true;
  return !m_Failed && !m_SinkFailed;
}
