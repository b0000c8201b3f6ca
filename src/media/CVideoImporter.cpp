/*
 * Import passes one CVideoImport a callback that writes each piece of output into a CDataFile, and
 * only a result of MEDIA_DONE reaches Commit. Probe uses the same stream selection helpers but
 * converts nothing. Both report failure through their return value: a default VideoProbe or a
 * MEDIA_ code.
 */
#include "media/CVideoImporter.h"

#include <filesystem>

#include "media/CVideoImport.h"
#include "media/FilterLibrary.h"
#include "media/ImportInput.h"
#include "video/CDataFile.h"
#include "video/IFrameCodec.h"

namespace {
// The null test of filters has to stand before the get_by_name calls, which go through its
// function pointers.
bool HasImportCodecs() {
  const FilterLibrary* filters = GetFilterLibrary();
  return avcodec_find_encoder(AV_CODEC_ID_DVVIDEO) && av_guess_format("dv", nullptr, nullptr) && filters &&
         filters->get_by_name("buffer") && filters->get_by_name("fps") && filters->get_by_name("scale");
}
}  // namespace

VideoProbe CVideoImporter::Probe(const std::string& path) {
  VideoProbe probe;
  InputHandle input = OpenMediaInput(path);
  if (!input) return probe;
  int video = FindVideoStream(input.get());
  if (video < 0) return probe;
  AVCodecID codec = input->streams[video]->codecpar->codec_id;
  // DV keeps its own rules (the frame test, the 50/60 check); it is never re-encoded behind them.
  probe.convertible = codec != AV_CODEC_ID_DVVIDEO && avcodec_find_decoder(codec) != nullptr;
  probe.audioStreams = CountAudioStreams(input.get());
  return probe;
}

int CVideoImporter::Import(const std::string& source, const std::string& destination,
                           const VideoImportOptions& options, const ImportProgress& progress) {
  if (!HasImportCodecs()) return MEDIA_MISSING;
  std::error_code error;
  // A destination that does not exist yet gives false here, with or without error set, so error is
  // not read. A destination that is the source under another name or link is refused before an
  // output is opened over it.
  if (std::filesystem::equivalent(source, destination, error)) return MEDIA_FILE_FAILED;
  // Written beside the target and put in its place only when whole; closed without Commit it is gone.
  CDataFile output;
  if (!output.OpenFile(destination, true)) return MEDIA_FILE_FAILED;
  CVideoImport import(options, progress);
  int result = import.Run(source, [&output](const std::uint8_t* bytes, std::size_t length) {
    // The sink reports failure by its return value, so a write exception ends here and becomes
    // false.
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
