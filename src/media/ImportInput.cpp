/*
 * Opens a local video file through FFmpeg, settling its format from the bytes first so that a
 * refused demuxer is never opened on it. The other functions work on the context this returns:
 * they pick a video stream, narrow the input to it and one audio stream, and make decoders.
 * FindVideoStream resets the streams' discard flags, so it has to run before SelectStreams sets
 * them.
 */
#include "media/ImportInput.h"

#include <sys/stat.h>

#include <algorithm>

extern "C" {
#include <libavutil/avstring.h>
}

namespace {
// Demuxers that read other files or URLs named inside the file.
constexpr const char* REFUSED_FORMATS[] = {"hls", "dash", "concat"};

// FFmpeg can give one demuxer several comma-separated names, as in "mov,mp4,m4a", so each refused
// word is looked up in that list.
bool IsRefusedFormat(const char* name) {
  for (const char* refused : REFUSED_FORMATS) {
    if (av_match_name(refused, name)) return true;
  }
  return false;
}

// "file:" keeps a path that looks like an address ("http://...", "a:b") a local file name.
std::string LocalUrl(const std::string& path) { return "file:" + path; }

const AVInputFormat* ProbeFormat(const std::string& url) {
  AVIOContext* io = nullptr;
  if (avio_open(&io, url.c_str(), AVIO_FLAG_READ) < 0) return nullptr;
  const AVInputFormat* format = nullptr;
  if (av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0) < 0) format = nullptr;
  avio_closep(&io);
  return format;
}
}  // namespace

InputHandle OpenMediaInput(const std::string& path) {
  // Only regular files: opening a named pipe or a device would block or read something endless.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  std::string url = LocalUrl(path);
  const AVInputFormat* format = ProbeFormat(url);
  if (!format || IsRefusedFormat(format->name)) return {};
  AVDictionary* options = nullptr;
  // Limits what the chosen demuxer opens by itself to the file protocol, so no network address is
  // reached.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* context = nullptr;
  int opened = avformat_open_input(&context, url.c_str(), format, &options);
  av_dict_free(&options);
  // avformat_open_input frees the context itself when it fails, so the handle takes ownership only
  // after success.
  if (opened < 0) return {};
  InputHandle input(context);
  if (avformat_find_stream_info(context, nullptr) < 0) return {};
  return input;
}

int FindVideoStream(AVFormatContext* input) {
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    // A cover picture of a sound file is a one-picture "video" stream; it is no clip.
    if (input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) input->streams[i]->discard = AVDISCARD_ALL;
  }
  int best = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  for (unsigned i = 0; i < input->nb_streams; ++i) input->streams[i]->discard = AVDISCARD_DEFAULT;
  if (best < 0) return -1;
  const AVStream* stream = input->streams[best];
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return -1;
  if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0) return -1;
  return best;
}

int CountAudioStreams(const AVFormatContext* input) {
  int count = 0;
  for (unsigned i = 0; i < input->nb_streams; ++i) count += input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  return count;
}

int FindAudioStream(const AVFormatContext* input, int n) {
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // n counts down over audio streams only: with video, audio, audio and n = 1, index 1 lowers it
    // to 0 and index 2 is returned.
    if (n-- == 0) return static_cast<int>(i);
  }
  return -1;
}

bool SelectStreams(AVFormatContext* input, int video, int audioStream, int& audio) {
  audio = FindAudioStream(input, audioStream < 0 ? 0 : audioStream);
  // A silent file fails only when a particular track was asked for; no stream has been discarded
  // yet.
  if (audio < 0 && audioStream >= 0) return false;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (static_cast<int>(i) != video && static_cast<int>(i) != audio) input->streams[i]->discard = AVDISCARD_ALL;
  }
  return true;
}

CodecHandle OpenStreamDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return {};
  CodecHandle decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return {};
  decoder->pkt_timebase = stream->time_base;
  decoder->thread_count = 0;  // as many as FFmpeg finds cores for
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return {};
  return decoder;
}

std::uint32_t Permille(std::int64_t position, std::int64_t size) {
  constexpr std::int64_t WHOLE = 1000;
  // Multiplied before dividing, or the integer quotient would stay 0 until the end: 750 of 3000
  // gives 250.
  return size > 0 ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(position * WHOLE / size, 0, WHOLE)) : 0;
}

bool LiesInsideFile(const AVPacket* packet, std::int64_t fileSize) {
  // A negative pos is unknown and passes. A 144000-byte packet at 100000 in a 200000-byte file
  // fails, as 100000 exceeds 56000.
  return packet->pos < 0 || fileSize <= 0 || packet->pos <= fileSize - packet->size;
}
