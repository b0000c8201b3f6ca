/*
 * Holds encoded frames in a queue until the track has a frame's worth of sound, then stamps and
 * writes the video packet followed by its sound packet. New frames, new sound and the end of the
 * clip go through Release, which drains the queue with MuxFrame. The shortfall MuxFrame records in
 * m_SoundOwed is worked off by Release before it looks at the queue again.
 */
#include "media/CDvSoundPairing.h"

#include <algorithm>
#include <utility>

#include "video/DvFrame.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {
constexpr int SAMPLES_PER_FRAME = DV_AUDIO_RATE / FRAMES_PER_SECOND;  // 1920
// Frames that may wait for sound a badly interleaved file delivers late (2 s, 7.2 MB); beyond that
// they get silence and the late sound is cut by as much, so the two stay in step.
constexpr std::size_t MOST_WAITING_FRAMES = 50;
}  // namespace

CDvSoundPairing::CDvSoundPairing(CDvMuxer& muxer, CAudioTrack* audio, std::function<bool()> afterFrame)
    : m_Muxer(muxer), m_Audio(audio), m_AfterFrame(std::move(afterFrame)) {}

ParametersHandle CDvSoundPairing::SoundParameters() {
  ParametersHandle sound(avcodec_parameters_alloc());
  if (!sound) return sound;
  sound->codec_type = AVMEDIA_TYPE_AUDIO;
  sound->codec_id = AV_CODEC_ID_PCM_S16LE;
  sound->sample_rate = DV_AUDIO_RATE;
  av_channel_layout_default(&sound->ch_layout, 2);
  return sound;
}

bool CDvSoundPairing::AddFrame(PacketHandle frame) {
  m_Waiting.push_back(std::move(frame));
  return Release(false);
}

bool CDvSoundPairing::Release(bool ending) {
  while (!m_Waiting.empty()) {
    // Must come before the queue is measured: these late samples belong to frames already muxed
    // without them and must not count for the next one.
    if (m_Audio && m_SoundOwed > 0) m_SoundOwed -= m_Audio->Drop(m_SoundOwed);
    bool soundReady = !m_Audio || ending || m_Audio->GetQueued() >= SAMPLES_PER_FRAME;
    if (!soundReady && m_Waiting.size() < MOST_WAITING_FRAMES) return true;
    if (!MuxFrame() || (m_AfterFrame && !m_AfterFrame())) return false;
  }
  return true;
}

bool CDvSoundPairing::MuxFrame() {
  PacketHandle video = std::move(m_Waiting.front());
  m_Waiting.pop_front();
  PacketHandle sound(av_packet_alloc());
  if (!sound || av_new_packet(sound.get(), SAMPLES_PER_FRAME * DV_AUDIO_BYTES_PER_SAMPLE) < 0) return false;
  if (m_Audio) {
    // Measured before Take draws on the queue: with 1500 samples queued, 420 are added to the
    // debt.
    m_SoundOwed += std::max(0, SAMPLES_PER_FRAME - m_Audio->GetQueued());
    m_Audio->Take(sound->data, SAMPLES_PER_FRAME);
  } else {
    std::fill(sound->data, sound->data + sound->size, 0);
  }
  video->pts = video->dts = m_Frames;
  video->duration = 1;
  // Counted in samples: frame 2 has video time 2 and sound time 3840.
  sound->pts = sound->dts = m_Frames * SAMPLES_PER_FRAME;
  ++m_Frames;
  return m_Muxer.WriteVideo(video.get()) && m_Muxer.WriteAudio(sound.get());
}
