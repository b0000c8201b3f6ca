// The conversion of a DV AVI (stream 0 DV video, stream 1 audio) into raw DV frames with the audio
// inside, delivered to the frame sink in the order the muxer makes them. 16-bit stereo PCM at 32, 44.1
// or 48 kHz goes in untouched; any other sound is resampled to 48 kHz stereo; no sound gives silence.
#pragma once
#include <string>

#include "media/CFrameSinkCallback.h"

// MEDIA_DONE, MEDIA_FILE_FAILED when the sink could not keep a frame, MEDIA_GRAPH_FAILED when the
// source cannot be read as DV or the muxer fails on it.
int RunDvConversion(const std::string& source, CFrameSinkCallback& sink);
