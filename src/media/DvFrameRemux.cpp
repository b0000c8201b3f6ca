#include "media/DvFrameRemux.h"

#include <cstring>
#include <memory>

#include "media/CAudioTrack.h"
#include "media/CDvSoundPairing.h"
#include "media/ImportInput.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int BYTES_PER_STEREO_SAMPLE = 4;

struct Remux {
  const DvFrameSource& source;
  const std::function<bool()>& afterFrame;
  std::int64_t fileSize = 0;
  std::int64_t videoFrames = 0;
  std::int64_t audioBytes = 0;
  std::int64_t nextAudioPts = 0;
};

// What the dv muxer takes as it is: 16-bit stereo PCM at one of the DV rates.
bool IsMuxableAudio(const AVCodecParameters* audio) {
  int rate = audio->sample_rate;
  return audio->codec_id == AV_CODEC_ID_PCM_S16LE && audio->ch_layout.nb_channels == 2 &&
         (rate == 48000 || rate == 44100 || rate == 32000);
}

// A chunk cut off by the end of a capture is no frame: the muxer would refuse it and end the clip.
bool IsWholeFrame(const AVPacket* packet, std::int64_t fileSize) {
  return packet->size == static_cast<int>(FRAME_SIZE) && LiesInsideFile(packet, fileSize);
}

std::unique_ptr<CDvMuxer> StartMuxer(const DvFrameSource& source, AVRational videoTimeBase, const CDvMuxer::Sink& sink,
                                     const AVCodecParameters* audio, AVRational audioTimeBase) {
  auto muxer = std::make_unique<CDvMuxer>(sink);
  if (!muxer->Begin(source.video->codecpar, videoTimeBase, audio, audioTimeBase)) return {};
  return muxer;
}

bool CopyPackets(Remux& remux, CDvMuxer& muxer) {
  PacketHandle packet(av_packet_alloc());
  if (!packet) return false;
  const DvFrameSource& source = remux.source;
  while (av_read_frame(source.input, packet.get()) >= 0) {
    bool written = true;
    if (packet->stream_index == source.video->index && IsWholeFrame(packet.get(), remux.fileSize)) {
      ++remux.videoFrames;
      written = muxer.WriteVideo(packet.get()) && (!remux.afterFrame || remux.afterFrame());
    } else if (source.audio && packet->stream_index == source.audio->index) {
      remux.audioBytes += packet->size;
      if (packet->pts != AV_NOPTS_VALUE) remux.nextAudioPts = packet->pts + packet->duration;
      written = muxer.WriteAudio(packet.get());
    }
    av_packet_unref(packet.get());
    if (!written) return false;
  }
  return true;
}

// The muxer only completes a frame once it holds that frame's audio: a track that ends a little before
// the video would lose the last frames, so the shortfall is made up with silence.
bool PadAudio(Remux& remux, CDvMuxer& muxer) {
  const AVStream* audio = remux.source.audio;
  if (!audio) return true;
  std::int64_t perFrame = audio->codecpar->sample_rate / FRAMES_PER_SECOND * BYTES_PER_STEREO_SAMPLE;
  std::int64_t missing = remux.videoFrames * perFrame - remux.audioBytes;
  if (missing <= 0 || missing > INT32_MAX / 2) return true;
  PacketHandle silence(av_packet_alloc());
  if (!silence || av_new_packet(silence.get(), static_cast<int>(missing)) < 0) return false;
  std::memset(silence->data, 0, static_cast<std::size_t>(missing));
  silence->pts = silence->dts = remux.nextAudioPts;
  return muxer.WriteAudio(silence.get());
}

// The track copied into the frames as it is, the shortfall at the end made up with silence; without a
// track, frames that carry their own sound pass through the muxer alone.
int CopyRemux(Remux& remux, const CDvMuxer::Sink& sink) {
  const DvFrameSource& source = remux.source;
  AVRational video = source.video->time_base;
  std::unique_ptr<CDvMuxer> muxer = source.audio ? StartMuxer(source, video, sink, source.audio->codecpar, source.audio->time_base)
                                                 : StartMuxer(source, video, sink, nullptr, AVRational{1, 1});
  if (!muxer) return MEDIA_GRAPH_FAILED;
  bool copied = CopyPackets(remux, *muxer) && PadAudio(remux, *muxer);
  bool ended = muxer->End();
  if (muxer->SinkFailed()) return MEDIA_FILE_FAILED;
  return copied && ended && remux.videoFrames > 0 ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}

bool PairPackets(Remux& remux, CAudioTrack* track, CDvSoundPairing& pairing) {
  PacketHandle packet(av_packet_alloc());
  if (!packet) return false;
  const DvFrameSource& source = remux.source;
  while (av_read_frame(source.input, packet.get()) >= 0) {
    bool going = true;
    if (packet->stream_index == source.video->index && IsWholeFrame(packet.get(), remux.fileSize)) {
      PacketHandle frame(av_packet_clone(packet.get()));
      going = frame && pairing.AddFrame(std::move(frame));
    } else if (track && packet->stream_index == source.audio->index) {
      going = track->Feed(packet.get()) && pairing.SoundArrived();
    }
    av_packet_unref(packet.get());
    if (!going) return false;
  }
  return (!track || track->Finish()) && pairing.Finish();
}

// Any other track (or none) becomes 48 kHz stereo 16-bit sound, silence where there is none.
int ResampleRemux(Remux& remux, const CDvMuxer::Sink& sink) {
  const DvFrameSource& source = remux.source;
  std::unique_ptr<CAudioTrack> track;
  if (source.audio) {
    track = std::make_unique<CAudioTrack>();
    // A track that cannot be decoded leaves the clip silent, as a missing one does.
    if (!track->Open(source.audio, false, 0)) track.reset();
  }
  ParametersHandle sound = CDvSoundPairing::SoundParameters();
  if (!sound) return MEDIA_GRAPH_FAILED;
  // The pairing numbers the frames one by one.
  AVRational frame = {1, FRAMES_PER_SECOND};
  std::unique_ptr<CDvMuxer> muxer = StartMuxer(source, frame, sink, sound.get(), AVRational{1, DV_AUDIO_RATE});
  if (!muxer) return MEDIA_GRAPH_FAILED;
  bool paired;
  std::int64_t frames;
  {
    CDvSoundPairing pairing(*muxer, track.get(), remux.afterFrame);
    paired = PairPackets(remux, track.get(), pairing);
    frames = pairing.GetFrameCount();
  }
  bool ended = muxer->End();
  if (muxer->SinkFailed()) return MEDIA_FILE_FAILED;
  return paired && ended && frames > 0 ? MEDIA_DONE : MEDIA_GRAPH_FAILED;
}
}  // namespace

int RemuxDvFrames(const DvFrameSource& source, const CDvMuxer::Sink& sink, const std::function<bool()>& afterFrame) {
  Remux remux{source, afterFrame, avio_size(source.input->pb)};
  bool copy = source.audio ? source.copyDvRatePcm && IsMuxableAudio(source.audio->codecpar) : source.framesCarrySound;
  return copy ? CopyRemux(remux, sink) : ResampleRemux(remux, sink);
}

bool FirstFrameCarriesSound(AVFormatContext* input, int index) {
  PacketHandle packet(av_packet_alloc());
  if (!packet) return false;
  while (av_read_frame(input, packet.get()) >= 0) {
    bool video = packet->stream_index == index;
    bool carries = video && IsWholeFrame(packet.get(), 0) && IsDvFrame(packet->data);
    av_packet_unref(packet.get());
    if (video) return carries;
  }
  return false;
}
