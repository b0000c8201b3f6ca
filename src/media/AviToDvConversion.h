// The conversion of a DV AVI (stream 0 DV video, stream 1 audio when it can be muxed) into raw DV
// frames with the audio inside, delivered to the frame sink in the order the muxer makes them.
#pragma once
#include <string>

#include "media/CFrameSinkCallback.h"

// MEDIA_DONE, MEDIA_FILE_FAILED when the sink could not keep a frame, MEDIA_GRAPH_FAILED when the
// source cannot be read as DV or the muxer fails on it.
int RunDvConversion(const std::string& source, CFrameSinkCallback& sink);
