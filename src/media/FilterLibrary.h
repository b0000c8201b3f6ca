// libavfilter, loaded the first time a video is imported and not at every start: it brings in a sixth
// of the libraries the programs load, and the dynamic loader took 90 ms of each start to resolve them.
#pragma once
#include <cstdint>  // UINT64_C, which the FFmpeg headers need in C++
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

// The functions the import uses, by their library names without the "avfilter_" / "av_" prefix.
struct FilterLibrary {
  decltype(&avfilter_get_by_name) get_by_name = nullptr;
  decltype(&avfilter_graph_alloc) graph_alloc = nullptr;
  decltype(&avfilter_graph_free) graph_free = nullptr;
  decltype(&avfilter_graph_create_filter) graph_create_filter = nullptr;
  decltype(&avfilter_graph_parse_ptr) graph_parse_ptr = nullptr;
  decltype(&avfilter_graph_config) graph_config = nullptr;
  decltype(&avfilter_inout_alloc) inout_alloc = nullptr;
  decltype(&avfilter_inout_free) inout_free = nullptr;
  decltype(&av_buffersrc_add_frame_flags) buffersrc_add_frame_flags = nullptr;
  decltype(&av_buffersrc_close) buffersrc_close = nullptr;
  decltype(&av_buffersink_get_frame) buffersink_get_frame = nullptr;
};

// Loads the library on the first call (from any thread); nullptr when it or one of its functions is
// missing, and then nothing can be imported.
const FilterLibrary* GetFilterLibrary();
