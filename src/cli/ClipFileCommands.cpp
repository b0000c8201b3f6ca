// vintrel-cli commands about clip files on the computer: opening one as the window does (with its
// preview, the conversion of a type-2 AVI or of a video file that is not DV), and decoding any one of
// its frames.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliConversion.h"
#include "cli/CliHost.h"
#include "cli/PngFile.h"
#include "cli/TerminalText.h"
#include "ops/ClipOpening.h"
#include "ops/SlotViews.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
const char* const OPEN_USAGE =
    "open-clip FILE [--preview OUT.png] [--convert OUT.dv [--aspect 4:3|16:9] [--fill] [--audio-stream N]] [--yes]";

struct OpenClipArguments {
  std::string file;
  std::string preview;
  std::string convert;
  VideoImportOptions import;
  bool importOptions = false;
};

bool ParseOpenClip(const std::vector<std::string>& arguments, OpenClipArguments& parsed) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    bool hasValue = i + 1 < arguments.size();
    int import = ParseImportOption(arguments, i, parsed.import);
    if (import < 0) return false;
    if (import > 0) parsed.importOptions = true;
    else if (argument == "--preview" && hasValue) parsed.preview = arguments[++i];
    else if (argument == "--convert" && hasValue) parsed.convert = arguments[++i];
    else if (argument.rfind("--", 0) == 0 || !parsed.file.empty()) return false;
    else parsed.file = argument;
  }
  // How to convert means nothing without a conversion.
  return !parsed.file.empty() && (parsed.convert.empty() ? !parsed.importOptions : true);
}

// The length label of the window for an open clip, with what the figures come from.
void PrintClip(const CDvSource& clip) {
  std::printf("frames %d\nseparate_audio %d\nduration %s\n", clip.GetFrameCount(), clip.HasSeparateAudio() ? 1 : 0,
              FormatDuration(clip.GetFrameCount(), false).c_str());
}

// After LoadClip with the conversion offered: a converted file is opened as the next "Open clip" would.
// False when nothing was converted (the reasons are on stderr).
bool OpenConverted(CliCardSession& card, const OpenClipArguments& arguments) {
  CCardSession& session = card.m_Session;
  // A destination that is the source itself was refused (10010) and holds the AVI, not a converted clip.
  std::error_code error;
  bool sameFile = arguments.convert == arguments.file || std::filesystem::equivalent(arguments.file, arguments.convert, error);
  if (session.m_ClipPath != arguments.convert || sameFile) {
    if (session.m_Clip.IsOpen() && !session.m_Clip.HasSeparateAudio())
      std::fprintf(stderr, "vintrel-cli: '%s' is DV already; nothing converted\n", TerminalText(arguments.file).c_str());
    return false;
  }
  // A converted video file is open already; a converted type-2 AVI is opened as the next "Open clip" would.
  if (!session.m_Clip.IsOpen()) LoadClip(session);
  return true;
}

int OpenClip(CliContext& context, const std::vector<std::string>& given) {
  OpenClipArguments arguments;
  if (!ParseOpenClip(TakeYes(given, context), arguments)) return Usage(OPEN_USAGE);
  if (!arguments.preview.empty() && !context.MayWrite(arguments.preview)) return 1;
  CliCardSession card(context);
  CCardSession& session = card.m_Session;
  session.m_ClipPath = arguments.file;
  session.m_ImportOptions = arguments.import;
  // The conversion questions are answered by --convert: without it a type-2 file opens unchanged.
  bool converting = !arguments.convert.empty();
  if (converting && RefuseEmptySource(arguments.file)) return 1;
  card.m_Host.m_Quiet = !converting;  // a conversion shows its progress line
  PresetConversion(context, card.m_Host, arguments.convert);
  LoadClip(session);
  if (converting && !OpenConverted(card, arguments)) return 1;
  if (!session.m_Clip.IsOpen()) {
    TellHowToConvert(context, arguments.file);
    return 1;  // told by the messages
  }
  PrintClip(session.m_Clip);
  if (!arguments.preview.empty() && !WritePicturePng(context.Files(), card.m_Host.m_ClipPreview, arguments.preview)) {
    return context.ReportCannotWrite(arguments.preview);
  }
  return 0;
}

bool IsAviName(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".avi";
}

int DecodeFrame(CliContext& context, const std::vector<std::string>& given) {
  const char* usage = "decode-frame FILE INDEX OUT.png [--yes]";
  int index = 0;
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 3 || !ParseWholeNumber(arguments[1], 0, INT32_MAX, index)) return Usage(usage);
  if (!context.MayWrite(arguments[2])) return 1;
  CDvSource clip(context.Files(), context.Services().aviReaders);
  if (clip.Open(arguments[0], !IsAviName(arguments[0])) != 0) {
    std::fprintf(stderr, "vintrel-cli: cannot open '%s' as a clip\n", TerminalText(arguments[0]).c_str());
    return 1;
  }
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  if (!clip.ReadFrame(index, frame.data())) {
    if (index < clip.GetFrameCount())
      std::fprintf(stderr, "vintrel-cli: frame %d of '%s' could not be read\n", index, TerminalText(arguments[0]).c_str());
    else
      std::fprintf(stderr, "vintrel-cli: '%s' has no frame %d (it has %d)\n", TerminalText(arguments[0]).c_str(), index,
                   clip.GetFrameCount());
    return 1;
  }
  CPicture picture;
  picture.Create(DV_WIDTH, DV_HEIGHT);
  int result = context.Services().codec->DecodeDvFrame(frame.data(), picture.GetBits());
  if (result != MEDIA_DONE) {
    CliCardSession card(context);  // the session's warning, without a card
    ShowPreviewWarning(card.m_Session, result);
    std::fprintf(stderr, "vintrel-cli: frame %d cannot be decoded (result %d)\n", index, result);
    return 1;
  }
  if (!WritePicturePng(context.Files(), picture, arguments[2])) {
    return context.ReportCannotWrite(arguments[2]);
  }
  return 0;
}

CliRegistration g_OpenClip({"open-clip", OPEN_USAGE,
                            "open a clip file: frames, separate audio, duration; its 180 x 144 preview; convert a "
                            "type-2 AVI, or any other video file to PAL DV (4:3 or 16:9 by its picture unless "
                            "--aspect; --fill crops instead of black bars; --audio-stream N from 0)",
                            OpenClip});
CliRegistration g_DecodeFrame({"decode-frame", "decode-frame FILE INDEX OUT.png [--yes]",
                               "decode frame INDEX (from 0) of a clip file at 720 x 576", DecodeFrame});
}  // namespace
