// Finishing a compaction move that was cut off, when its card is opened again.
#pragma once

class CCardSession;

// After the current card's directory has been read: a journal of this card whose directory is the
// card's own is finished from its recorded point, committed, removed, and the user told. A journal
// whose move the directory already shows is removed; any other journal is kept for its own card.
void ResumeInterruptedMove(CCardSession& session);
