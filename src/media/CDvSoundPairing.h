// DV frames and the sound that goes into them, handed to the dv muxer in step: each frame with its
// 1920 samples (48 kHz, 25 frames a second) once they are there or will not come; silence where the
// sound is missing, ends early or arrives too late to wait for.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>

#include "media/CAudioTrack.h"
#include "media/CDvMuxer.h"
#include "media/FfmpegHandles.h"

class CDvSoundPairing {
public:
  // audio: nullptr for a silent clip. afterFrame is called after each muxed frame; false stops.
  CDvSoundPairing(CDvMuxer& muxer, CAudioTrack* audio, std::function<bool()> afterFrame);

  // The PCM stream to give CDvMuxer::Begin beside the video.
  static ParametersHandle SoundParameters();

  // An encoded 144000-byte frame; it waits for its sound. False when muxing failed or was stopped.
  bool AddFrame(PacketHandle frame);
  // More sound has been queued: frames that waited for it go out.
  bool SoundArrived() { return Release(false); }
  // No more frames or sound: every waiting frame goes out, with silence where sound is short.
  bool Finish() { return Release(true); }
  std::int64_t GetFrameCount() const { return m_Frames; }

private:
  bool Release(bool ending);
  bool MuxFrame();

  CDvMuxer& m_Muxer;
  CAudioTrack* m_Audio;
  std::function<bool()> m_AfterFrame;
  std::deque<PacketHandle> m_Waiting;
  std::int64_t m_Frames = 0;
  int m_SoundOwed = 0;  // silence given in place of sound that had not arrived, cut when it does
};
