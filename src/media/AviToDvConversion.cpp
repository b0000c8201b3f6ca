#include "media/AviToDvConversion.h"

#include <cstring>
#include <memory>

#include "media/CDvMuxer.h"
#include "media/FfmpegHandles.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int BYTES_PER_STEREO_SAMPLE = 4;

struct Conversion {
  AVFormatContext* input = nullptr;
  AVStream* video = nullptr;
  AVStream* audio = nullptr;  // nullptr: the muxer runs on the video alone
  std::int64_t videoFrames = 0;
  std::int64_t audioBytes = 0;
  std::int64_t nextAudioPts = 0;
};

std::unique_ptr<CDvMuxer> StartMuxer(Conversion& conversion, CFrameSinkCallback& sink) {
  auto deliver = [&sink](const std::uint8_t* bytes, std::size_t length) { return sink.BufferCB(bytes, length); };
  if (conversion.audio) {
    auto muxer = std::make_unique<CDvMuxer>(deliver);
    if (muxer->Begin(conversion.video->codecpar, conversion.video->time_base, conversion.audio->codecpar,
                     conversion.audio->time_base)) {
      return muxer;
    }
    // An audio track the muxer cannot take is left out, as a missing one is.
    conversion.audio = nullptr;
  }
  auto muxer = std::make_unique<CDvMuxer>(deliver);
  if (!muxer->Begin(conversion.video->codecpar, conversion.video->time_base, nullptr, AVRational{1, 1})) return {};
  return muxer;
}

bool CopyPackets(Conversion& conversion, CDvMuxer& muxer) {
  PacketHandle packet(av_packet_alloc());
  if (!packet) return false;
  while (av_read_frame(conversion.input, packet.get()) >= 0) {
    bool written = true;
    if (packet->stream_index == conversion.video->index) {
      ++conversion.videoFrames;
      written = muxer.WriteVideo(packet.get());
    } else if (conversion.audio && packet->stream_index == conversion.audio->index) {
      conversion.audioBytes += packet->size;
      if (packet->pts != AV_NOPTS_VALUE) conversion.nextAudioPts = packet->pts + packet->duration;
      written = muxer.WriteAudio(packet.get());
    }
    av_packet_unref(packet.get());
    if (!written) return false;
  }
  return true;
}

// The muxer only completes a frame once it holds that frame's audio: a track that ends a little before
// the video would lose the last frames, so the shortfall is made up with silence.
bool PadAudio(Conversion& conversion, CDvMuxer& muxer) {
  if (!conversion.audio) return true;
  std::int64_t perFrame = conversion.audio->codecpar->sample_rate / FRAMES_PER_SECOND * BYTES_PER_STEREO_SAMPLE;
  std::int64_t missing = conversion.videoFrames * perFrame - conversion.audioBytes;
  if (missing <= 0 || missing > INT32_MAX / 2) return true;
  PacketHandle silence(av_packet_alloc());
  if (!silence || av_new_packet(silence.get(), static_cast<int>(missing)) < 0) return false;
  std::memset(silence->data, 0, static_cast<std::size_t>(missing));
  silence->pts = silence->dts = conversion.nextAudioPts;
  return muxer.WriteAudio(silence.get());
}

AVStream* MuxableAudio(AVFormatContext* input) {
  if (input->nb_streams < 2) return nullptr;
  AVStream* stream = input->streams[1];
  return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? stream : nullptr;
}
}  // namespace

int RunDvConversion(const std::string& source, CFrameSinkCallback& sink) {
  InputHandle input = OpenAviInput(source);
  if (!input || avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams < 1) return MEDIA_GRAPH_FAILED;
  Conversion conversion;
  conversion.input = input.get();
  conversion.video = input->streams[0];
  if (conversion.video->codecpar->codec_id != AV_CODEC_ID_DVVIDEO) return MEDIA_GRAPH_FAILED;
  conversion.audio = MuxableAudio(input.get());

  std::unique_ptr<CDvMuxer> muxer = StartMuxer(conversion, sink);
  if (!muxer) return MEDIA_GRAPH_FAILED;
  bool copied = CopyPackets(conversion, *muxer) && PadAudio(conversion, *muxer);
  bool ended = muxer->End();
  if (muxer->SinkFailed()) return MEDIA_FILE_FAILED;
  return copied && ended ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}
