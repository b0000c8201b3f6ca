// Reading back from the card what was written to it and comparing: a faulty card, or one that claims
// more room than it has, accepts writes it does not keep.
#pragma once
#include <cstdint>

class CCardSession;
class CDvSource;
class CWriteLedger;

// Reads back, from the medium and not from the system's cache, every unit the ledger saw written, in
// card order. The first difference is told (the cluster, clock record or directory it is in) and
// false returned, with its byte offset in differsAt when given; a match is told as well. Abort
// (Ctrl-C) stops it, also with false.
bool VerifyWrites(CCardSession& session, const CWriteLedger& ledger, std::uint64_t* differsAt = nullptr);
// After a write of slot failed its check: that clip, and a listed clip the difference lies in, leave
// the directory (each told), since the card does not hold them as written.
void RemoveUnverifiedClips(CCardSession& session, int slot, std::uint64_t differsAt);

// Compares the frames of the clip in slot with the frames of source (the title frame is drawn by the
// program and is not in the file). A difference or another frame count is told and false returned;
// a match is told as well.
// A clip an interrupted move put at risk (AtRiskSlot) that matches is no longer at risk.
bool VerifySlot(CCardSession& session, int slot, CDvSource& source);
// The window's offer once a clip at risk has been named: asks whether to compare it with its file now,
// then asks for the file and runs VerifySlot.
void OfferAtRiskCheck(CCardSession& session);
