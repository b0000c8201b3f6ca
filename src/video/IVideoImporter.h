// What the core needs from the media platform to take any video file onto the card: whether a file
// holds a video stream that can be converted, and its conversion into a PAL DV raw file (720 x 576,
// 25 frames a second, 48 kHz stereo sound inside). The media layer implements it; the front ends hand
// it to the core's services, where CNoVideoImporter stands in until they do.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "video/IFrameCodec.h"

// Results of Import besides MEDIA_DONE, MEDIA_MISSING, MEDIA_FILE_FAILED and MEDIA_GRAPH_FAILED
// (video/IFrameCodec.h): the user aborted, or the audio stream asked for does not exist.
constexpr int IMPORT_ABORTED = 4;
constexpr int IMPORT_NO_SUCH_AUDIO = 5;

enum class ImportAspect { AUTO, NARROW, WIDE };  // decided by the picture, 4:3, 16:9

struct VideoImportOptions {
  ImportAspect aspect = ImportAspect::AUTO;
  bool fill = false;     // crop the picture to fill the frame instead of adding black bars
  int audioStream = -1;  // the file's audio streams counted from 0; -1: the first there is
};

// Asked of files that did not open as clips: DV the player cannot take (NTSC, another container, no
// sound packs) is convertible too.
struct VideoProbe {
  bool convertible = false;  // a video stream that decodes
  int audioStreams = 0;
  bool keepsFrames = false;  // its frames are PAL DV: kept as they are, only the sound is brought in
  std::int64_t frames = 0;   // the converted clip's length from the source's duration; 0: not known
};

// Called between frames with the share done (0..1000); false aborts the conversion.
using ImportProgress = std::function<bool(std::uint32_t permille)>;

class IVideoImporter {
public:
  virtual ~IVideoImporter() = default;
  virtual VideoProbe Probe(const std::string& path) = 0;
  // Writes destination only when the whole conversion succeeds; otherwise no file is left there.
  virtual int Import(const std::string& source, const std::string& destination, const VideoImportOptions& options,
                     const ImportProgress& progress) = 0;
};

// No media platform: every file is "not convertible".
class CNoVideoImporter : public IVideoImporter {
public:
  VideoProbe Probe(const std::string&) override { return {}; }
  int Import(const std::string&, const std::string&, const VideoImportOptions&, const ImportProgress&) override {
    return MEDIA_MISSING;
  }
};

