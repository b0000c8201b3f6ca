#include "media/CDvPictureEncoder.h"

#include <cstring>

#include "media/CAudioTrack.h"
#include "media/CDvMuxer.h"
#include "media/CDvSoundPairing.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int AUDIO_BYTES_PER_FRAME = DV_AUDIO_RATE / FRAMES_PER_SECOND * DV_AUDIO_BYTES_PER_SAMPLE;
constexpr AVRational FRAME_TIME_BASE = {1, FRAMES_PER_SECOND};
}  // namespace

// yuv420p at 720 x 576 and 25 frames a second is the 625/50 IEC profile.
bool CDvPictureEncoder::PrepareEncoder() {
  if (m_Encoder && m_Planar) return true;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  CodecHandle encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  FrameHandle planar(av_frame_alloc());
  if (!encoder || !planar) return false;
  encoder->width = DV_WIDTH;
  encoder->height = DV_HEIGHT;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = FRAME_TIME_BASE;
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;
  planar->format = AV_PIX_FMT_YUV420P;
  planar->width = DV_WIDTH;
  planar->height = DV_HEIGHT;
  if (av_frame_get_buffer(planar.get(), 0) < 0) return false;
  m_Encoder = std::move(encoder);
  m_Planar = std::move(planar);
  return true;
}

// The encoder's DV frame carries no audio packs; the dv muxer with one frame of silence adds them.
bool CDvPictureEncoder::MuxWithSilence(AVPacket* video) {
  ParametersHandle videoParameters(avcodec_parameters_alloc());
  ParametersHandle audioParameters = CDvSoundPairing::SoundParameters();
  PacketHandle silence(av_packet_alloc());
  if (!videoParameters || !audioParameters || !silence) return false;
  if (avcodec_parameters_from_context(videoParameters.get(), m_Encoder.get()) < 0) return false;
  if (av_new_packet(silence.get(), AUDIO_BYTES_PER_FRAME) < 0) return false;
  std::memset(silence->data, 0, AUDIO_BYTES_PER_FRAME);
  silence->pts = silence->dts = 0;
  video->pts = video->dts = 0;

  m_Muxed.clear();
  CDvMuxer muxer([this](const std::uint8_t* bytes, std::size_t length) {
    m_Muxed.insert(m_Muxed.end(), bytes, bytes + length);
    return true;
  });
  if (!muxer.Begin(videoParameters.get(), FRAME_TIME_BASE, audioParameters.get(), AVRational{1, DV_AUDIO_RATE})) return false;
  bool written = muxer.WriteVideo(video) && muxer.WriteAudio(silence.get());
  return muxer.End() && written && m_Muxed.size() >= FRAME_SIZE;
}

bool CDvPictureEncoder::Encode(const CMemoryAviInput::Parts& avi, std::uint8_t* frame) {
  CMemoryAviInput input;
  if (!m_Packet || !input.Open(avi) || !PrepareEncoder()) return false;
  const AVFrame* picture = m_Decoder.DecodeFirst(input.Get(), AV_CODEC_ID_RAWVIDEO);
  if (!picture || av_frame_make_writable(m_Planar.get()) < 0) return false;
  if (!m_Scaler.Scale(picture, AV_PIX_FMT_YUV420P, m_Planar->data, m_Planar->linesize)) return false;
  m_Planar->pts = 0;
  // dvvideo has no delay: each frame sent comes straight back as its packet, so the encoder is never
  // drained and stays usable.
  if (avcodec_send_frame(m_Encoder.get(), m_Planar.get()) < 0) return false;
  bool encoded = avcodec_receive_packet(m_Encoder.get(), m_Packet.get()) == 0 &&
                 m_Packet->size == static_cast<int>(FRAME_SIZE) && MuxWithSilence(m_Packet.get());
  av_packet_unref(m_Packet.get());
  if (!encoded) {
    m_Encoder.reset();  // whatever it still holds must not come out of the next call
    return false;
  }
  std::memcpy(frame, m_Muxed.data(), FRAME_SIZE);
  return true;
}
