// Finishing a compaction move that was cut off, when its card is opened again or written to.
#pragma once

class CCardSession;

// After the current card's directory has been read (or found invalid). A card whose own record marks a move: the move is
// finished from its journal (the journal of that card and that move only), committed, the mark and
// journal removed, and the user told; without a usable journal the user is told which clip may be
// damaged, and the session keeps it as at risk. A card without a record: a journal named after its
// size and directory, made before cards had records, is finished the same way. A card whose record
// says a copy onto it was cut off is named as incomplete.
void ResumeInterruptedMove(CCardSession& session);
// Before an operation that moves clips or rewrites title frames: a move cut off in this session that
// can still be finished is finished first. False when it is still unfinished (told).
bool SettleInterruptedMove(CCardSession& session);
// The clip at risk was deleted or found whole: the card's mark and the move's journal go.
void ForgetInterruptedMove(CCardSession& session);
