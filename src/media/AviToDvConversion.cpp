/*
 * Picks the streams of a DV AVI and passes them to RemuxDvFrames, whose bytes reach the sink
 * through BufferCB. When no audio stream is asked for, stream 1 is tried, and failing that the
 * first frame is checked for sound of its own.
 */
#include "media/AviToDvConversion.h"

#include "media/DvFrameRemux.h"
#include "media/FfmpegHandles.h"
#include "media/ImportInput.h"
#include "video/IFrameCodec.h"
#include "video/IVideoImporter.h"

namespace {
AVStream* SecondStreamAudio(AVFormatContext* input) {
  if (input->nb_streams < 2) return nullptr;
  AVStream* stream = input->streams[1];
  return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? stream : nullptr;
}

// Read through an input of its own, so the conversion still starts at the first frame.
bool FramesCarrySound(const std::string& source) {
  InputHandle input = OpenAviInput(source);
  return input && FirstFrameCarriesSound(input.get(), 0);
}
}  // namespace

int RunDvConversion(const std::string& source, int audioStream, CFrameSinkCallback& sink) {
  InputHandle input = OpenAviInput(source);
  if (!input || avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams < 1) return MEDIA_GRAPH_FAILED;
  DvFrameSource frames;
  // These are bare pointers into input, which must stay open until RemuxDvFrames returns.
  frames.input = input.get();
  frames.video = input->streams[0];
  if (frames.video->codecpar->codec_id != AV_CODEC_ID_DVVIDEO) return MEDIA_GRAPH_FAILED;
  if (audioStream >= 0) {
    // Only audio streams count: with video at 0 and audio at 1 and 2, audioStream 1 gives index 2.
    int index = FindAudioStream(input.get(), audioStream);
    if (index < 0) return IMPORT_NO_SUCH_AUDIO;
    frames.audio = input->streams[index];
  } else {
    frames.audio = SecondStreamAudio(input.get());
  }
  frames.copyDvRatePcm = true;
  // The file is opened a second time only when no separate audio was found.
  frames.framesCarrySound = !frames.audio && FramesCarrySound(source);
  auto deliver = [&sink](const std::uint8_t* bytes, std::size_t length) { return sink.BufferCB(bytes, length); };
  return RemuxDvFrames(frames, deliver, nullptr);
}
