// One clip move of a compaction, cluster by cluster towards cluster 0, and its commit to the directory.
// A move onto clusters the clip itself occupies runs under a move journal and a mark in the card's own
// record, so that a cut-off move can be finished later, on that card only: no cluster is overwritten
// before the journal says it has been copied.
#pragma once
#include <cstdint>
#include <vector>

#include "card/CDisk.h"

#include "ops/MoveJournal.h"

class CCardSession;
struct ClipMove;

// The slots a move carries: every listed slot that starts inside the moved range (the lead slot starts
// at its first cluster; a damaged directory may list clips inside one another: they move as one block).
std::vector<int> MovedSlots(const std::vector<SlotInfo>& slots, const MoveJournal& journal);

// The journal a move of the session's card starts with: the card's size, its directory as the slot
// table has it now, the move and progress 0. The card binding is made when the move starts.
MoveJournal BeginMoveJournal(const CCardSession& session, const ClipMove& move);

// Copies clusters journal.progress .. length - 1 of the move and commits the slot's new start with
// WriteFAT; moved counts the clusters for the progress display. recorded: the journal is already in
// the store and the card marked (a resumed move). Any failure stops the move at once (each failure has
// told the user): a move onto the clip's own clusters then keeps its journal and mark, the session
// notes it as interrupted and the user is told which clip is at risk until it is finished.
bool MoveClipJournaled(CCardSession& session, MoveJournal journal, bool recorded, std::uint8_t* buffer,
                       std::uint32_t& moved);

// The card record that marks journal's move on its card (moving), or the same card without a move.
CardRecord MoveMark(const MoveJournal& journal, bool moving = true);

// Removes the journal and then writes the card's record without the move mark of journal (a move
// committed, or given up because its clip was deleted or found whole). False when the card took no
// record (told).
bool ClearMoveMark(CCardSession& session, const MoveJournal& journal);
