// Whole PAL DV frames of one stream, kept byte for byte, with sound put inside them by FFmpeg's dv
// muxer: a track's sound (16-bit stereo PCM at a DV rate copied as it is when allowed, anything else
// resampled to 48 kHz stereo), or the frames' own sound when there is no track, or silence.
#pragma once
#include <functional>

#include "media/CDvMuxer.h"
#include "media/FfmpegHandles.h"

struct DvFrameSource {
  AVFormatContext* input = nullptr;
  AVStream* video = nullptr;  // packets that are not one whole 144000-byte frame (a capture cut short) are left out
  AVStream* audio = nullptr;  // nullptr: no track
  bool copyDvRatePcm = false;      // 16-bit stereo PCM at 32, 44.1 or 48 kHz goes in untouched
  bool framesCarrySound = false;   // without a track, the frames pass with their own sound
};

// afterFrame (may be empty) is called after each frame; false stops. MEDIA_DONE, MEDIA_FILE_FAILED
// when the sink could not keep a frame, MEDIA_GRAPH_FAILED when the muxer failed or was stopped, or no
// whole frame came.
int RemuxDvFrames(const DvFrameSource& source, const CDvMuxer::Sink& sink, const std::function<bool()>& afterFrame);

// True when the first packet of stream index in input is a whole frame that has its sound inside
// already (it passes the DV frame test). Reads from input: give it an input of its own.
bool FirstFrameCarriesSound(AVFormatContext* input, int index);
