// Writing the current clip into a slot of the current card, compacting the card first when no gap is
// large enough.
#pragma once

class CCardSession;

// The "Write clip ->" command: the slot is Host().GetSelectedSlot(), else the first empty slot 1..8.
void OnWriteClip(CCardSession& session);
// Writes the current clip into slot (0..8), asking before it replaces a clip there. announce: tell
// "Write completed." at the end (failures and aborts are always told). True when the clip is on the card.
bool WriteClipToSlot(CCardSession& session, int slot, bool announce);
