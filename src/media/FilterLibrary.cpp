/*
 * Binds libavfilter at run time: Load opens the library and fills one static table of function
 * pointers, which GetFilterLibrary hands out. The table is given out complete or not at all, so
 * callers test one pointer and not each function.
 */
#include "media/FilterLibrary.h"

#include <dlfcn.h>

namespace {
// The major version the headers describe: another one may lay its structures out otherwise.
const char* const LIBRARY_NAME = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);

// Function is deduced from the table's field, so the cast takes its type from FFmpeg's header. The
// compiler cannot check that name and field belong together.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

const FilterLibrary* Load() {
  // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the
  // library's symbols out of other libraries' lookups.
  void* handle = ::dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static FilterLibrary library;  // stays loaded for the life of the program
  // The chain stops at the first missing name and may leave the table half filled.
  bool complete = Resolve(handle, "avfilter_get_by_name", library.get_by_name) &&
                  Resolve(handle, "avfilter_graph_alloc", library.graph_alloc) &&
                  Resolve(handle, "avfilter_graph_free", library.graph_free) &&
                  Resolve(handle, "avfilter_graph_create_filter", library.graph_create_filter) &&
                  Resolve(handle, "avfilter_graph_parse_ptr", library.graph_parse_ptr) &&
                  Resolve(handle, "avfilter_graph_config", library.graph_config) &&
                  Resolve(handle, "avfilter_inout_alloc", library.inout_alloc) &&
                  Resolve(handle, "avfilter_inout_free", library.inout_free) &&
                  Resolve(handle, "av_buffersrc_add_frame_flags", library.buffersrc_add_frame_flags) &&
                  Resolve(handle, "av_buffersrc_close", library.buffersrc_close) &&
                  Resolve(handle, "av_buffersink_get_frame", library.buffersink_get_frame);
  if (complete) return &library;
  ::dlclose(handle);
  return nullptr;
}
}  // namespace

const FilterLibrary* GetFilterLibrary() {
  // Load runs once even with several threads calling; a nullptr is kept too, so a failed load is
  // not tried again.
  static const FilterLibrary* const library = Load();
  return library;
}
