/*
 * Turns a demuxer's first stream 0 picture into a frame and converts frames between pixel formats,
 * keeping the costly contexts between calls. DecodeFirst has Prepare reuse or rebuild the decoder,
 * then feeds packets until a picture comes out, draining at the end of input. CPictureScaler is
 * independent of it and keeps only its swscale context.
 */
#include "media/CStreamZeroDecoder.h"

#include "video/IFrameCodec.h"

namespace {
constexpr int WIDTH = DV_WIDTH;
constexpr int HEIGHT = DV_HEIGHT;

// Compares the parameters that decide whether an open decoder can be reused; a difference in one
// of them makes Prepare build a new one.
bool SameStream(const AVCodecContext* decoder, const AVCodecParameters* parameters) {
  return decoder->codec_id == parameters->codec_id && decoder->width == parameters->width &&
         decoder->height == parameters->height && decoder->codec_tag == parameters->codec_tag &&
         decoder->bits_per_coded_sample == parameters->bits_per_coded_sample;
}
}  // namespace

bool CStreamZeroDecoder::Prepare(const AVCodecParameters* parameters) {
  if (m_Decoder && SameStream(m_Decoder.get(), parameters)) {
    // Clears what the previous input left behind, including the drained state, in which the
    // decoder would take no more packets.
    avcodec_flush_buffers(m_Decoder.get());
    return true;
  }
  m_Decoder.reset();
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) return false;
  CodecHandle decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return false;
  }
  // Stored only once fully opened, so a failed attempt leaves m_Decoder empty and the next call
  // starts afresh.
  m_Decoder = std::move(decoder);
  return true;
}

const AVFrame* CStreamZeroDecoder::DecodeFirst(AVFormatContext* input, AVCodecID expected) {
  if (!m_Picture || !m_Packet || input->nb_streams < 1 || input->streams[0]->codecpar->codec_id != expected) return nullptr;
  if (!Prepare(input->streams[0]->codecpar)) return nullptr;
  // Handing the last picture back first lets the decoder reuse its buffer, which is still in the cache.
  av_frame_unref(m_Picture.get());
  AVCodecContext* decoder = m_Decoder.get();
  while (av_read_frame(input, m_Packet.get()) >= 0) {
    bool ours = m_Packet->stream_index == 0;
    int sent = ours ? avcodec_send_packet(decoder, m_Packet.get()) : 0;
    // Released before the result is looked at, so an early return leaves no packet data behind.
    av_packet_unref(m_Packet.get());
    if (sent < 0) return nullptr;
    if (ours && avcodec_receive_frame(decoder, m_Picture.get()) == 0) return m_Picture.get();
  }
  // A null packet starts draining, which brings out a picture the decoder was still holding back.
  avcodec_send_packet(decoder, nullptr);
  return avcodec_receive_frame(decoder, m_Picture.get()) == 0 ? m_Picture.get() : nullptr;
}

bool CPictureScaler::Scale(const AVFrame* source, AVPixelFormat format, std::uint8_t* const data[4],
                           const int lineSize[4]) {
  if (source->width != WIDTH || source->height != HEIGHT) return false;
  // The old context is handed over: swscale returns it when the formats match, or frees it and
  // makes another, so m_Scaler must let go first.
  SwsContext* scaler = sws_getCachedContext(m_Scaler.release(), WIDTH, HEIGHT, static_cast<AVPixelFormat>(source->format),
                                            WIDTH, HEIGHT, format, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                                            nullptr);
  m_Scaler.reset(scaler);
  if (!scaler) return false;
  return sws_scale(scaler, source->data, source->linesize, 0, HEIGHT, data, lineSize) == HEIGHT;
}
