#include "media/AviToDvConversion.h"

#include <cstring>
#include <memory>

#include "media/CAudioTrack.h"
#include "media/CDvMuxer.h"
#include "media/CDvSoundPairing.h"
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

// What the dv muxer takes as it is: 16-bit stereo PCM at one of the DV rates. Such a track is copied
// untouched; any other is decoded and resampled.
bool IsMuxableAudio(const AVCodecParameters* audio) {
  int rate = audio->sample_rate;
  return audio->codec_id == AV_CODEC_ID_PCM_S16LE && audio->ch_layout.nb_channels == 2 &&
         (rate == 48000 || rate == 44100 || rate == 32000);
}

std::unique_ptr<CDvMuxer> StartMuxer(Conversion& conversion, CFrameSinkCallback& sink, const AVCodecParameters* audio,
                                     AVRational audioTimeBase) {
  auto deliver = [&sink](const std::uint8_t* bytes, std::size_t length) { return sink.BufferCB(bytes, length); };
  auto muxer = std::make_unique<CDvMuxer>(deliver);
  if (!muxer->Begin(conversion.video->codecpar, conversion.video->time_base, audio, audioTimeBase)) return {};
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

AVStream* SecondStreamAudio(AVFormatContext* input) {
  if (input->nb_streams < 2) return nullptr;
  AVStream* stream = input->streams[1];
  return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? stream : nullptr;
}

// The track copied into the frames as it is, the shortfall at the end made up with silence.
// Without a track, frames that carry their own sound (a type-1 source) pass through the muxer alone.
int CopyConversion(Conversion& conversion, CFrameSinkCallback& sink) {
  std::unique_ptr<CDvMuxer> muxer =
      conversion.audio ? StartMuxer(conversion, sink, conversion.audio->codecpar, conversion.audio->time_base)
                       : StartMuxer(conversion, sink, nullptr, AVRational{1, 1});
  if (!muxer) return MEDIA_GRAPH_FAILED;
  bool copied = CopyPackets(conversion, *muxer) && PadAudio(conversion, *muxer);
  bool ended = muxer->End();
  if (muxer->SinkFailed()) return MEDIA_FILE_FAILED;
  return copied && ended ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}

bool PairPackets(Conversion& conversion, CAudioTrack* track, CDvSoundPairing& pairing) {
  PacketHandle packet(av_packet_alloc());
  if (!packet) return false;
  while (av_read_frame(conversion.input, packet.get()) >= 0) {
    bool going = true;
    if (packet->stream_index == conversion.video->index) {
      PacketHandle frame(av_packet_clone(packet.get()));
      going = frame && pairing.AddFrame(std::move(frame));
    } else if (track && packet->stream_index == conversion.audio->index) {
      going = track->Feed(packet.get()) && pairing.SoundArrived();
    }
    av_packet_unref(packet.get());
    if (!going) return false;
  }
  return (!track || track->Finish()) && pairing.Finish();
}

// True when the first frame of stream 0 has its sound inside already (it passes the DV frame test).
bool FramesCarrySound(const std::string& source) {
  InputHandle input = OpenAviInput(source);
  PacketHandle packet(av_packet_alloc());
  if (!input || !packet) return false;
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    bool video = packet->stream_index == 0;
    bool carries = video && packet->size >= static_cast<int>(FRAME_SIZE) && IsDvFrame(packet->data);
    av_packet_unref(packet.get());
    if (video) return carries;
  }
  return false;
}

// Any other track (or none) becomes 48 kHz stereo 16-bit sound, silence where there is none.
int ResampleConversion(Conversion& conversion, CFrameSinkCallback& sink) {
  std::unique_ptr<CAudioTrack> track;
  if (conversion.audio) {
    track = std::make_unique<CAudioTrack>();
    // A track that cannot be decoded leaves the clip silent, as a missing one does.
    if (!track->Open(conversion.audio, false, 0)) track.reset();
  }
  ParametersHandle sound = CDvSoundPairing::SoundParameters();
  if (!sound) return MEDIA_GRAPH_FAILED;
  std::unique_ptr<CDvMuxer> muxer = StartMuxer(conversion, sink, sound.get(), AVRational{1, DV_AUDIO_RATE});
  if (!muxer) return MEDIA_GRAPH_FAILED;
  bool paired;
  {
    CDvSoundPairing pairing(*muxer, track.get(), nullptr);
    paired = PairPackets(conversion, track.get(), pairing);
  }
  bool ended = muxer->End();
  if (muxer->SinkFailed()) return MEDIA_FILE_FAILED;
  return paired && ended ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}
}  // namespace

int RunDvConversion(const std::string& source, CFrameSinkCallback& sink) {
  InputHandle input = OpenAviInput(source);
  if (!input || avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams < 1) return MEDIA_GRAPH_FAILED;
  Conversion conversion;
  conversion.input = input.get();
  conversion.video = input->streams[0];
  if (conversion.video->codecpar->codec_id != AV_CODEC_ID_DVVIDEO) return MEDIA_GRAPH_FAILED;
  conversion.audio = SecondStreamAudio(input.get());
  if (conversion.audio ? IsMuxableAudio(conversion.audio->codecpar) : FramesCarrySound(source)) {
    return CopyConversion(conversion, sink);
  }
  return ResampleConversion(conversion, sink);
}
