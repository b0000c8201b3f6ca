// Writing the current clip into a slot of the current card, compacting the card first when no gap is
// large enough.
#pragma once
#include <cstdint>

class CCardSession;

// The "Write clip ->" command: the slot is Host().GetSelectedSlot(), else the first empty slot 1..8.
void OnWriteClip(CCardSession& session);
// Writes the current clip into slot (0..8), asking before it replaces a clip there. announce: tell
// "Write completed." at the end (failures and aborts are always told). True when the clip is on the card.
bool WriteClipToSlot(CCardSession& session, int slot, bool announce);
// The most frames a clip may have to fit where "Write clip ->" would put it now (its title frame
// aside: one cluster each); -1 when no card is ready or no slot would take it.
std::int64_t RoomForClip(CCardSession& session);
