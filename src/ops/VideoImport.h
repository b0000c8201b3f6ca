// The offer to convert a clip file that is not DV but holds a video stream: the question, the save
// dialog proposing NAME.dv beside it, the conversion under the progress display with Abort, and the
// messages for what went wrong.
#pragma once
#include <cstdint>
#include <string>

class CCardSession;
class IVideoImporter;
struct VideoImportOptions;

enum class ImportOutcome {
  NOT_OFFERED,  // not a convertible video (or nothing to convert): the caller goes on as before
  DECLINED,   // handled (declined, cancelled or failed, all told); no clip is open
  CONVERTED,  // session.m_ClipPath is now the converted raw DV file, to be opened
};

ImportOutcome OfferVideoImport(CCardSession& session);

// Converts source into the raw DV file destination behind the progress display, with Abort. The
// importer's result (MEDIA_DONE, IMPORT_ABORTED, ...); nothing is told.
int RunImport(CCardSession& session, IVideoImporter& importer, const std::string& source,
              const std::string& destination, const VideoImportOptions& options);

// Before converting a clip for the card: true to go on. A clip of frames (from the source's length)
// that cannot fit where "Write clip ->" would put it is asked about first; frames 0 (not known), no
// card or no slot to take it: no question.
bool ConfirmConversionRoom(CCardSession& session, std::int64_t frames);
// For a conversion that keeps the source's PAL DV frames as they are: false, told, when the import
// options ask to place the picture anew (an aspect or fill), which such frames cannot do.
bool AcceptKeptFrames(CCardSession& session);
