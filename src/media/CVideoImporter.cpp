#include "media/CVideoImporter.h"

#include <filesystem>

#include "media/CVideoImport.h"
#include "media/DvFrameRemux.h"
#include "media/FilterLibrary.h"
#include "media/ImportInput.h"
#include "video/CDataFile.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
bool HasImportCodecs() {
  const FilterLibrary* filters = GetFilterLibrary();
  return avcodec_find_encoder(AV_CODEC_ID_DVVIDEO) && av_guess_format("dv", nullptr, nullptr) && filters &&
         filters->get_by_name("buffer") && filters->get_by_name("fps") && filters->get_by_name("scale");
}

// 625/50 DV with 4:2:0 colour, the frames the player shows: they are kept as they are.
bool IsPalDv(const AVStream* stream) {
  const AVCodecParameters* video = stream->codecpar;
  return video->codec_id == AV_CODEC_ID_DVVIDEO && video->width == DV_WIDTH && video->height == DV_HEIGHT &&
         video->format == AV_PIX_FMT_YUV420P;
}

// The clip's length at 25 frames a second, from the video stream's duration, else the file's.
std::int64_t EstimateFrames(const AVFormatContext* input, const AVStream* video) {
  AVRational frame = {1, FRAMES_PER_SECOND};
  if (video->duration > 0) return av_rescale_q_rnd(video->duration, video->time_base, frame, AV_ROUND_NEAR_INF);
  if (input->duration > 0) return av_rescale_q_rnd(input->duration, AV_TIME_BASE_Q, frame, AV_ROUND_NEAR_INF);
  return 0;
}

// PAL DV frames with the sound brought to 48 kHz stereo inside them (or left as it is when there is
// no track and the frames carry their own), nothing re-encoded.
int ImportDvFrames(AVFormatContext* input, int video, const std::string& source, const VideoImportOptions& options,
                   const ImportProgress& progress, const CDvMuxer::Sink& sink) {
  DvFrameSource frames;
  frames.input = input;
  frames.video = input->streams[video];
  int audio = -1;
  if (!SelectStreams(input, video, options.audioStream, audio)) return IMPORT_NO_SUCH_AUDIO;
  if (audio >= 0) {
    frames.audio = input->streams[audio];
  } else {
    InputHandle own = OpenMediaInput(source);
    frames.framesCarrySound = own && FirstFrameCarriesSound(own.get(), video);
  }
  bool aborted = false;
  std::int64_t size = avio_size(input->pb);
  auto afterFrame = [&]() {
    if (!progress) return true;
    aborted = !progress(Permille(avio_tell(input->pb), size));
    return !aborted;
  };
  int result = RemuxDvFrames(frames, sink, afterFrame);
  return aborted ? IMPORT_ABORTED : result;
}

int RunImport(const std::string& source, const VideoImportOptions& options, const ImportProgress& progress,
              const CDvMuxer::Sink& sink) {
  InputHandle input = OpenMediaInput(source);
  int video = input ? FindVideoStream(input.get()) : -1;
  if (video < 0) return MEDIA_GRAPH_FAILED;
  if (IsPalDv(input->streams[video])) return ImportDvFrames(input.get(), video, source, options, progress, sink);
  CVideoImport import(options, progress);
  return import.Run(std::move(input), video, sink);
}
}  // namespace

VideoProbe CVideoImporter::Probe(const std::string& path) {
  VideoProbe probe;
  InputHandle input = OpenMediaInput(path);
  if (!input) return probe;
  int video = FindVideoStream(input.get());
  if (video < 0) return probe;
  const AVStream* stream = input->streams[video];
  probe.convertible = avcodec_find_decoder(stream->codecpar->codec_id) != nullptr;
  probe.keepsFrames = IsPalDv(stream);
  probe.audioStreams = CountAudioStreams(input.get());
  probe.frames = EstimateFrames(input.get(), stream);
  return probe;
}

int CVideoImporter::Import(const std::string& source, const std::string& destination,
                           const VideoImportOptions& options, const ImportProgress& progress) {
  if (!HasImportCodecs()) return MEDIA_MISSING;
  std::error_code error;
  if (std::filesystem::equivalent(source, destination, error)) return MEDIA_FILE_FAILED;
  // Written beside the target and put in its place only when whole; closed without Commit it is gone.
  CDataFile output(m_Files);
  if (!output.OpenFile(destination, true)) return MEDIA_FILE_FAILED;
  int result = RunImport(source, options, progress, [&output](const std::uint8_t* bytes, std::size_t length) {
    try {
      output.Write(bytes, length);
    } catch (const CFileException&) {
      return false;
    }
    return true;
  });
  if (result != MEDIA_DONE) return result;
  return output.Commit() ? MEDIA_DONE : MEDIA_FILE_FAILED;
}
