#include "ops/ClipOpening.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <vector>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/OutputFiles.h"
#include "ops/SlotViews.h"
#include "ops/VideoImport.h"
#include "video/CDataFile.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"
#include "video/IVideoImporter.h"

namespace {
constexpr int PREVIEW_WIDTH = 180;
constexpr int PREVIEW_HEIGHT = 144;
constexpr std::uint32_t OPAQUE_BLACK = 0;

void ShowPathMessage(CCardSession& session, int textId, const std::string& path) {
  session.ShowMessageWith(textId, path, MsgKind::ERROR);
}

// The type-2 AVI offer: converts on Yes. True when the clip stays open and is to be previewed (No).
bool OfferConversion(CCardSession& session) {
  if (session.ShowMessage(CONVERT_QUESTION_TEXT, MsgKind::QUESTION) != ID_YES) return true;
  std::int64_t frames = session.m_Clip.GetFrameCount();
  session.m_Clip.Close();
  // The frames keep their picture: only which sound goes into them can be chosen.
  if (!AcceptKeptFrames(session) || !ConfirmConversionRoom(session, frames)) return false;
  std::string destination;
  if (!session.Host().PickFile(FileDialog::CONVERT_CLIP, destination)) return false;
  int audio = session.m_ImportOptions.audioStream;
  int result = session.Services().codec->ConvertAviToDv(session.m_ClipPath, destination, audio);
  if (result == MEDIA_DONE) {
    // The converted file is opened by the next "Open clip", whose dialog proposes it.
    session.m_ClipPath = destination;
  } else if (result == MEDIA_FILE_FAILED) {
    if (!ShowRefusedOrFull(session, destination, 0)) {
      ShowPathMessage(session, CANT_OPEN_FILE_TEXT, destination);
    }
  } else if (result == MEDIA_GRAPH_FAILED) {
    session.ShowMessage(CONVERSION_FAILED_TEXT, MsgKind::ERROR);
  } else if (result == IMPORT_NO_SUCH_AUDIO) {
    session.ShowMessageWith(NO_SUCH_AUDIO_TEXT, std::to_string(audio), MsgKind::ERROR);
  } else {
    ShowPreviewWarning(session, result);
  }
  return false;
}

// The middle frame, tested and decoded into preview. A frame that fails the DV test closes the clip;
// the file is offered for conversion unless its conversion has just been declined.
ImportOutcome PreviewMiddleFrame(CCardSession& session, CPicture& preview, bool offer) {
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  if (!session.m_Clip.ReadFrame(session.m_Clip.GetFrameCount() / 2, frame.data())) return ImportOutcome::NOT_OFFERED;
  if (!IsDvFrame(frame.data())) {
    session.m_Clip.Close();
    ImportOutcome outcome = offer ? OfferVideoImport(session) : ImportOutcome::NOT_OFFERED;
    if (outcome == ImportOutcome::NOT_OFFERED) ShowPathMessage(session, NOT_DV_FILE_TEXT, session.m_ClipPath);
    return outcome;
  }
  CPicture picture;
  picture.Create(DV_WIDTH, DV_HEIGHT);
  int result = session.Services().codec->DecodeDvFrame(frame.data(), picture.GetBits());
  if (result != MEDIA_DONE) {
    ShowPreviewWarning(session, result);
    return ImportOutcome::NOT_OFFERED;
  }
  while (picture.GetWidth() > PREVIEW_WIDTH) picture.Halve();
  preview.Blit(picture, 0, 0, PREVIEW_WIDTH, PREVIEW_HEIGHT, 0, 0, BlitMode::COPY);
  return ImportOutcome::NOT_OFFERED;
}

// Opens the current clip file and previews it; CONVERTED when it was another kind of video, now
// converted into the raw DV file that has become the current clip file.
ImportOutcome OpenAndPreview(CCardSession& session, CPicture& preview) {
  preview.Fill(OPAQUE_BLACK, 0, 0, 0, 0);
  int opened = session.m_Clip.Open(session.m_ClipPath, !IsAviPath(session.m_ClipPath));
  if (opened == 1 || opened == 2) {
    ImportOutcome outcome = OfferVideoImport(session);
    if (outcome == ImportOutcome::NOT_OFFERED) ShowPathMessage(session, CANT_OPEN_FILE_TEXT + opened - 1, session.m_ClipPath);
    return outcome;
  }
  if (!session.m_Clip.HasSeparateAudio()) return PreviewMiddleFrame(session, preview, true);
  // Declined, the type-2 file is used as it is.
  if (OfferConversion(session)) return PreviewMiddleFrame(session, preview, false);
  return ImportOutcome::NOT_OFFERED;
}
}  // namespace

void OnOpenClip(CCardSession& session) {
  std::string path = session.m_ClipPath;
  if (!session.Host().PickFile(FileDialog::OPEN_CLIP, path)) return;
  session.m_ClipPath = path;
  LoadClip(session);
}

void LoadClip(CCardSession& session) {
  session.Host().SetWaitCursor(true);
  CPicture preview;
  preview.Create(PREVIEW_WIDTH, PREVIEW_HEIGHT);
  // A converted file is raw DV, so its own opening never offers a conversion again.
  if (OpenAndPreview(session, preview) == ImportOutcome::CONVERTED) OpenAndPreview(session, preview);
  session.Host().ShowClipPreview(&preview);
  session.Host().UpdateControls();
  session.Host().SetWaitCursor(false);
}

bool IsAviPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".avi";
}
