// Writing the current clip into a slot of the current card, compacting the card first when no gap is
// large enough.
#pragma once

class CCardSession;

// The "Write clip ->" command: the slot is Host().GetSelectedSlot(), else the first empty slot 1..8.
void OnWriteClip(CCardSession& session);
