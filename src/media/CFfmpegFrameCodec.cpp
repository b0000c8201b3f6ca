#include "media/CFfmpegFrameCodec.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "media/AviToDvConversion.h"
#include "media/CDvMuxer.h"
#include "media/CTempAviFile.h"
#include "media/FfmpegHandles.h"
#include "video/DvFrame.h"
#include "video/StoredResources.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {
constexpr int RGB_BYTES_PER_PIXEL = 3;
constexpr int RGB_ROW_SIZE = DV_WIDTH * RGB_BYTES_PER_PIXEL;   // 2160, no gap between rows
constexpr int RGB_IMAGE_SIZE = RGB_ROW_SIZE * DV_HEIGHT;       // 1244160
constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_BYTES_PER_FRAME = AUDIO_RATE / FRAMES_PER_SECOND * 4;  // 1920 stereo s16 samples
constexpr AVRational FRAME_TIME_BASE = {1, FRAMES_PER_SECOND};

bool ProbeLibraries() {
  return avcodec_find_decoder(AV_CODEC_ID_DVVIDEO) && avcodec_find_encoder(AV_CODEC_ID_DVVIDEO) &&
         avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO) && av_find_input_format("avi") &&
         av_guess_format("dv", nullptr, nullptr) && sws_isSupportedInput(AV_PIX_FMT_YUV420P) &&
         sws_isSupportedOutput(AV_PIX_FMT_BGR24) && sws_isSupportedInput(AV_PIX_FMT_BGR24) &&
         sws_isSupportedOutput(AV_PIX_FMT_YUV420P);
}

bool ReceiveFrame(AVCodecContext* decoder, AVFrame* picture) { return avcodec_receive_frame(decoder, picture) == 0; }

// The first picture of stream 0 of a one-frame AVI, decoded with the codec its stream names.
FrameHandle ReadFirstPicture(const std::string& path, AVCodecID expected) {
  InputHandle input = OpenAviInput(path);
  if (!input || input->nb_streams < 1 || input->streams[0]->codecpar->codec_id != expected) return {};
  const AVCodec* codec = avcodec_find_decoder(expected);
  CodecHandle decoder(avcodec_alloc_context3(codec));
  FrameHandle picture(av_frame_alloc());
  PacketHandle packet(av_packet_alloc());
  if (!decoder || !picture || !packet) return {};
  if (avcodec_parameters_to_context(decoder.get(), input->streams[0]->codecpar) < 0) return {};
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return {};
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    bool ours = packet->stream_index == 0;
    if (ours && avcodec_send_packet(decoder.get(), packet.get()) < 0) return {};
    av_packet_unref(packet.get());
    if (ours && ReceiveFrame(decoder.get(), picture.get())) return picture;
  }
  avcodec_send_packet(decoder.get(), nullptr);
  return ReceiveFrame(decoder.get(), picture.get()) ? std::move(picture) : FrameHandle();
}

bool Scale(const AVFrame* source, AVPixelFormat format, std::uint8_t* const data[4], const int lineSize[4]) {
  if (source->width != DV_WIDTH || source->height != DV_HEIGHT) return false;
  ScalerHandle scaler(sws_getContext(source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                     DV_WIDTH, DV_HEIGHT, format, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                     nullptr, nullptr));
  if (!scaler) return false;
  return sws_scale(scaler.get(), source->data, source->linesize, 0, source->height, data, lineSize) == DV_HEIGHT;
}

// The encoder's DV frame carries no audio packs; the dv muxer with one frame of silence adds them.
bool MuxWithSilence(const AVCodecContext* encoder, AVPacket* video, std::vector<std::uint8_t>& muxed) {
  ParametersHandle videoParameters(avcodec_parameters_alloc());
  ParametersHandle audioParameters(avcodec_parameters_alloc());
  PacketHandle silence(av_packet_alloc());
  if (!videoParameters || !audioParameters || !silence) return false;
  if (avcodec_parameters_from_context(videoParameters.get(), encoder) < 0) return false;
  audioParameters->codec_type = AVMEDIA_TYPE_AUDIO;
  audioParameters->codec_id = AV_CODEC_ID_PCM_S16LE;
  audioParameters->sample_rate = AUDIO_RATE;
  av_channel_layout_default(&audioParameters->ch_layout, 2);
  if (av_new_packet(silence.get(), AUDIO_BYTES_PER_FRAME) < 0) return false;
  std::memset(silence->data, 0, AUDIO_BYTES_PER_FRAME);
  silence->pts = silence->dts = 0;
  video->pts = video->dts = 0;

  CDvMuxer muxer([&muxed](const std::uint8_t* bytes, std::size_t length) {
    muxed.insert(muxed.end(), bytes, bytes + length);
    return true;
  });
  if (!muxer.Begin(videoParameters.get(), FRAME_TIME_BASE, audioParameters.get(), AVRational{1, AUDIO_RATE})) return false;
  bool written = muxer.WriteVideo(video) && muxer.WriteAudio(silence.get());
  return muxer.End() && written && muxed.size() >= FRAME_SIZE;
}

// One 625/50 SD DV frame (yuv420p at 25 frames a second is the IEC profile) from a 720 x 576 picture.
bool EncodePicture(const AVFrame* picture, std::uint8_t* frame) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  CodecHandle encoder(avcodec_alloc_context3(codec));
  FrameHandle planar(av_frame_alloc());
  PacketHandle packet(av_packet_alloc());
  if (!encoder || !planar || !packet) return false;
  encoder->width = DV_WIDTH;
  encoder->height = DV_HEIGHT;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = FRAME_TIME_BASE;
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;
  planar->format = AV_PIX_FMT_YUV420P;
  planar->width = DV_WIDTH;
  planar->height = DV_HEIGHT;
  if (av_frame_get_buffer(planar.get(), 0) < 0) return false;
  if (!Scale(picture, AV_PIX_FMT_YUV420P, planar->data, planar->linesize)) return false;
  planar->pts = 0;
  if (avcodec_send_frame(encoder.get(), planar.get()) < 0) return false;
  avcodec_send_frame(encoder.get(), nullptr);
  if (avcodec_receive_packet(encoder.get(), packet.get()) < 0 || packet->size != static_cast<int>(FRAME_SIZE)) return false;
  std::vector<std::uint8_t> muxed;
  if (!MuxWithSilence(encoder.get(), packet.get(), muxed)) return false;
  std::memcpy(frame, muxed.data(), FRAME_SIZE);
  return true;
}

// The codec side's picture: bottom row first, blue, green, red; transparency dropped.
std::vector<std::uint8_t> ToBottomUpRgb(const std::uint32_t* pixels) {
  std::vector<std::uint8_t> image(RGB_IMAGE_SIZE);
  for (int y = 0; y < DV_HEIGHT; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(DV_HEIGHT - 1 - y) * DV_WIDTH;
    std::uint8_t* out = image.data() + static_cast<std::size_t>(y) * RGB_ROW_SIZE;
    for (int x = 0; x < DV_WIDTH; ++x, out += RGB_BYTES_PER_PIXEL) {
      out[0] = static_cast<std::uint8_t>(row[x]);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x] >> 16);
    }
  }
  return image;
}

void FromTopDownRgb(const std::uint8_t* image, std::uint32_t* pixels) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT; ++i, image += RGB_BYTES_PER_PIXEL) {
    pixels[i] = image[0] | (image[1] << 8) | (static_cast<std::uint32_t>(image[2]) << 16);
  }
}
}  // namespace

bool CFfmpegFrameCodec::IsDirectX8Present() {
  if (!m_Present) {
    ++m_PresenceProbes;
    m_Present = ProbeLibraries();
  }
  return *m_Present;
}

int CFfmpegFrameCodec::DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) {
  if (!IsDirectX8Present()) return MEDIA_MISSING;
  CTempAviFile file;
  if (!file.Write(LoadBinaryResource(RESOURCE_DV_AVI_HEADER), {frame, FRAME_SIZE},
                  LoadBinaryResource(RESOURCE_DV_AVI_TRAILER))) {
    return MEDIA_FILE_FAILED;
  }
  FrameHandle picture = ReadFirstPicture(file.GetPath(), AV_CODEC_ID_DVVIDEO);
  if (!picture) return MEDIA_GRAPH_FAILED;
  std::vector<std::uint8_t> image(RGB_IMAGE_SIZE);
  std::uint8_t* data[4] = {image.data(), nullptr, nullptr, nullptr};
  int lineSize[4] = {RGB_ROW_SIZE, 0, 0, 0};
  if (!Scale(picture.get(), AV_PIX_FMT_BGR24, data, lineSize)) return MEDIA_GRAPH_FAILED;
  FromTopDownRgb(image.data(), pixels);
  return MEDIA_DONE;
}

int CFfmpegFrameCodec::EncodeDvFrame(const std::uint32_t* pixels, std::uint8_t* frame) {
  if (!IsDirectX8Present()) return MEDIA_MISSING;
  CTempAviFile file;
  if (!file.Write(LoadBinaryResource(RESOURCE_RGB_AVI_HEADER), ToBottomUpRgb(pixels),
                  LoadBinaryResource(RESOURCE_RGB_AVI_TRAILER))) {
    return MEDIA_FILE_FAILED;
  }
  FrameHandle picture = ReadFirstPicture(file.GetPath(), AV_CODEC_ID_RAWVIDEO);
  std::vector<std::uint8_t> encoded(FRAME_SIZE);
  if (!picture || !EncodePicture(picture.get(), encoded.data())) return MEDIA_GRAPH_FAILED;
  std::memcpy(frame, encoded.data(), FRAME_SIZE);
  return MEDIA_DONE;
}

int CFfmpegFrameCodec::ConvertAviToDv(const std::string& source, const std::string& destination) {
  if (!IsDirectX8Present()) return MEDIA_MISSING;
  // Creating the destination empties it: never when it is the source itself.
  std::error_code error;
  if (std::filesystem::equivalent(source, destination, error)) return MEDIA_FILE_FAILED;
  if (!m_FrameSink.OpenDestination(destination)) return MEDIA_FILE_FAILED;
  int result = RunDvConversion(source, m_FrameSink);
  // An aborted or failed conversion leaves the destination as it was.
  if (!m_FrameSink.CloseDestination(result == MEDIA_DONE) && result == MEDIA_DONE) result = MEDIA_FILE_FAILED;
  return result;
}
