// The conversion of a DV AVI (stream 0 DV video, stream 1 audio) into raw DV frames with the audio
// inside, delivered to the frame sink in the order the muxer makes them. 16-bit stereo PCM at 32, 44.1
// or 48 kHz goes in untouched; any other sound is resampled to 48 kHz stereo; no sound gives silence.
// Chunks that are not whole frames (a capture cut short) are left out.
#pragma once
#include <string>

#include "media/CFrameSinkCallback.h"

// audioStream: the file's audio streams counted from 0, or -1 for stream 1 when it is audio.
// MEDIA_DONE, MEDIA_FILE_FAILED when the sink could not keep a frame, MEDIA_GRAPH_FAILED when the
// source cannot be read as DV or the muxer fails on it, IMPORT_NO_SUCH_AUDIO when the file has no
// audio stream audioStream.
int RunDvConversion(const std::string& source, int audioStream, CFrameSinkCallback& sink);
