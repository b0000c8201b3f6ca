/*
 * Takes the user through converting a video file into a clip file. OfferVideoImport probes the
 * source, then checks the audio stream, the picture options, the user's consent, the room on the
 * card and the destination, in that order; the first one that fails or is declined ends the offer
 * before any conversion starts. RunImport does the conversion with progress and cancelling, and on
 * success the session's clip path moves to the new file.
 */
#include "ops/VideoImport.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/ClipWriting.h"
#include "ops/OutputFiles.h"
#include "ops/SlotViews.h"
#include "video/CDataFile.h"
#include "video/IFrameCodec.h"
#include "video/IVideoImporter.h"

namespace {
constexpr std::uint32_t PROGRESS_STEPS = 1000;

// NAME.dv in the source's folder.
std::string ProposedDestination(const std::string& source) {
  return std::filesystem::path(source).replace_extension(".dv").string();
}

void ShowImportFailure(CCardSession& session, int result, const std::string& destination) {
  if (result == MEDIA_FILE_FAILED) {
    // The importer hands back no errno, so 0 is passed for an unknown error; the path and the free
    // space are then examined to find the cause.
    if (ShowRefusedOrFull(session, destination, 0)) return;
    session.ShowMessageWith(CANT_OPEN_FILE_TEXT, destination, MsgKind::ERROR);
  } else if (result == IMPORT_ABORTED) {
    session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  } else if (result == MEDIA_MISSING) {
    ShowPreviewWarning(session, result);
  } else {
    session.ShowMessage(CONVERSION_FAILED_TEXT, MsgKind::ERROR);
  }
}
}  // namespace

int RunImport(CCardSession& session, IVideoImporter& importer, const std::string& source,
              const std::string& destination, const VideoImportOptions& options) {
  session.BeginOperation(PROGRESS_STEPS);
  int result = importer.Import(source, destination, options, [&session](std::uint32_t permille) {
    session.SetProgress(permille);
    // The callback also keeps the messages flowing during the conversion; a true from PumpMessages
    // becomes false here, which tells the importer to stop.
    return !session.PumpMessages();
  });
  session.SetProgress(PROGRESS_STEPS);
  session.EndOperation();
  return result;
}

bool ConfirmConversionRoom(CCardSession& session, std::int64_t frames) {
  std::int64_t room = RoomForClip(session);
  // A frame count of zero or less, or a negative room, gives nothing to compare, so the conversion
  // goes ahead unasked. A room of 0 is a real answer and does lead to the question.
  if (frames <= 0 || room < 0 || frames <= room) return true;
  // FormatTime takes an int, so larger counts are capped rather than wrapped. 15000 frames against
  // room for 7500 are shown as 0:10:00.00 and 0:05:00.00.
  auto time = [](std::int64_t count) { return FormatTime(static_cast<int>(std::min<std::int64_t>(count, INT32_MAX))); };
  return session.ShowFormatted(NO_ROOM_QUESTION_TEXT, MsgKind::QUESTION_DEFAULT_NO, time(frames).c_str(),
                               time(room).c_str()) == ID_YES;
}

bool AcceptKeptFrames(CCardSession& session) {
  const VideoImportOptions& options = session.m_ImportOptions;
  // When the source's frames are kept as they are, a chosen aspect or fill could not be applied,
  // so the user is told instead of having the option ignored.
  if (options.aspect == ImportAspect::AUTO && !options.fill) return true;
  session.ShowFormatted(FRAMES_KEPT_TEXT, MsgKind::ERROR, session.m_ClipPath.c_str());
  return false;
}

ImportOutcome OfferVideoImport(CCardSession& session) {
  IVideoImporter& importer = *session.Services().importer;
  VideoProbe probe = importer.Probe(session.m_ClipPath);
  if (!probe.convertible) return ImportOutcome::NOT_OFFERED;
  // Closed only once the file is known to be convertible; after NOT_OFFERED the clip is left as it
  // was.
  session.m_Clip.Close();
  int audio = session.m_ImportOptions.audioStream;
  // Streams count from 0: with two of them, 0 and 1 pass and 2 is refused.
  if (audio >= probe.audioStreams) {
    session.ShowMessageWith(NO_SUCH_AUDIO_TEXT, std::to_string(audio), MsgKind::ERROR);
    return ImportOutcome::DECLINED;
  }
  if (probe.keepsFrames && !AcceptKeptFrames(session)) return ImportOutcome::DECLINED;
  if (session.ShowMessageWith(IMPORT_QUESTION_TEXT, session.m_ClipPath, MsgKind::QUESTION) != ID_YES) {
    return ImportOutcome::DECLINED;
  }
  if (!ConfirmConversionRoom(session, probe.frames)) return ImportOutcome::DECLINED;
  std::string destination = ProposedDestination(session.m_ClipPath);
  if (!session.Host().PickFile(FileDialog::CONVERT_VIDEO, destination)) return ImportOutcome::DECLINED;
  int result = RunImport(session, importer, session.m_ClipPath, destination, session.m_ImportOptions);
  if (result != MEDIA_DONE) {
    ShowImportFailure(session, result, destination);
    return ImportOutcome::DECLINED;
  }
  // Changed only after a complete conversion, so a declined or failed one leaves the path on the
  // source.
  session.m_ClipPath = destination;
  return ImportOutcome::CONVERTED;
}
