// The offer to convert a clip file that is not DV but holds a video stream: the question, the save
// dialog proposing NAME.dv beside it, the conversion under the progress display with Abort, and the
// messages for what went wrong.
#pragma once

class CCardSession;

enum class ImportOutcome {
  NOT_OFFERED,  // not a convertible video (or nothing to convert): the caller goes on as before
  DECLINED,   // handled (declined, cancelled or failed, all told); no clip is open
  CONVERTED,  // session.m_ClipPath is now the converted raw DV file, to be opened
};

ImportOutcome OfferVideoImport(CCardSession& session);
