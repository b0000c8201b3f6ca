// One clip move of a compaction, cluster by cluster towards cluster 0, and its commit to the directory.
// A move onto clusters the clip itself occupies runs under a move journal, so that a cut-off move can
// be finished later: no cluster is overwritten before the journal says it has been copied.
#pragma once
#include <cstdint>
#include <vector>

#include "card/CDisk.h"

#include "ops/MoveJournal.h"

class CCardSession;
struct ClipMove;

// The slots a move carries: the lead slot and every other listed slot that starts inside the moved
// range (a damaged directory listing clips inside one another: they move as one block).
std::vector<int> MovedSlots(const std::vector<SlotInfo>& slots, const MoveJournal& journal);

// The journal a move of the session's card starts with: the card's size, its directory as the slot
// table has it now, the move and progress 0.
MoveJournal BeginMoveJournal(const CCardSession& session, const ClipMove& move);

// Copies clusters journal.progress .. length - 1 of the move and commits the slot's new start with
// WriteFAT; moved counts the clusters for the progress display. recorded: the journal is already in
// the store (a resumed move). False when a transfer or the journal failed (each has told the user);
// the move is then committed only when that loses the least (see the .cpp).
bool MoveClipJournaled(CCardSession& session, MoveJournal journal, bool recorded, std::uint8_t* buffer,
                       std::uint32_t& moved);
