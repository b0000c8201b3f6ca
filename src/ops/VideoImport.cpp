#include "ops/VideoImport.h"

#include <cerrno>
#include <filesystem>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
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

int RunImport(CCardSession& session, IVideoImporter& importer, const std::string& destination) {
  session.BeginOperation(PROGRESS_STEPS);
  int result = importer.Import(session.m_ClipPath, destination, session.m_ImportOptions,
                               [&session](std::uint32_t permille) {
                                 session.SetProgress(permille);
                                 return !session.PumpMessages();
                               });
  session.SetProgress(PROGRESS_STEPS);
  session.EndOperation();
  return result;
}

void ShowImportFailure(CCardSession& session, int result, const std::string& destination) {
  if (result == MEDIA_FILE_FAILED) {
    if (ShowRefusedOutput(session, destination, IsRefusedOutput(destination) ? EINVAL : 0)) return;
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

ImportOutcome OfferVideoImport(CCardSession& session) {
  IVideoImporter& importer = *session.Services().importer;
  VideoProbe probe = importer.Probe(session.m_ClipPath);
  if (!probe.convertible) return ImportOutcome::NOT_OFFERED;
  session.m_Clip.Close();
  int audio = session.m_ImportOptions.audioStream;
  if (audio >= probe.audioStreams) {
    session.ShowMessageWith(NO_SUCH_AUDIO_TEXT, std::to_string(audio), MsgKind::ERROR);
    return ImportOutcome::DECLINED;
  }
  if (session.ShowMessageWith(IMPORT_QUESTION_TEXT, session.m_ClipPath, MsgKind::QUESTION) != ID_YES) {
    return ImportOutcome::DECLINED;
  }
  std::string destination = ProposedDestination(session.m_ClipPath);
  if (!session.Host().PickFile(FileDialog::CONVERT_VIDEO, destination)) return ImportOutcome::DECLINED;
  int result = RunImport(session, importer, destination);
  if (result != MEDIA_DONE) {
    ShowImportFailure(session, result, destination);
    return ImportOutcome::DECLINED;
  }
  session.m_ClipPath = destination;
  return ImportOutcome::CONVERTED;
}
