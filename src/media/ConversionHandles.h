// Owning handles for the FFmpeg objects of the conversions (filter graphs, resamplers, sample queues),
// beside those of FfmpegHandles.h.
#pragma once
#include <memory>

#include "media/FilterLibrary.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

struct FilterGraphFreer {
  // A graph exists only where the library was loaded to make it.
  void operator()(AVFilterGraph* graph) const { GetFilterLibrary()->graph_free(&graph); }
};
struct ResamplerFreer {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct AudioFifoFreer {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using FilterGraphHandle = std::unique_ptr<AVFilterGraph, FilterGraphFreer>;
using ResamplerHandle = std::unique_ptr<SwrContext, ResamplerFreer>;
using AudioFifoHandle = std::unique_ptr<AVAudioFifo, AudioFifoFreer>;
