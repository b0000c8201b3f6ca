/*
 * Opens an AVI file and gives its context an owner only once the opening has succeeded.
 */
#include "media/FfmpegHandles.h"

#include <string>

InputHandle OpenAviInput(const std::string& path) {
  const AVInputFormat* avi = av_find_input_format("avi");
  if (!avi) return {};
  AVFormatContext* context = nullptr;
  // On failure FFmpeg has already freed the context.
  if (avformat_open_input(&context, path.c_str(), avi, nullptr) < 0) return {};
  return InputHandle(context);
}
