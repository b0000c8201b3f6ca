// Clips already on the card: reading one back into a raw DV file, deleting, and moving between slots.
// None of them moves clip data; deleting and moving change only the directory (and title frames).
#pragma once

class CCardSession;

// "Read clip <-": the selected slot's frames (title frame left out) into a raw DV file, which then
// becomes the current clip.
void OnReadClip(CCardSession& session);
// "Delete clip" and the Delete key: DeleteSlot of the selected slot, asking first.
void OnDeleteClip(CCardSession& session);
// Empties slot (0..8) and writes the directory. False only when the user declined.
bool DeleteSlot(CCardSession& session, int slot, bool silent);
// DeleteSlot without the question: empties slot and writes the directory at once. False when the card
// did not take the directory (reported by the card); the slot table keeps the change either way.
bool ClearSlotOnCard(CCardSession& session, int slot);
// Moves the clip of source (1..8) to target (1..8), swapping when target holds a clip.
void MoveSlot(CCardSession& session, int source, int target);
// MoveSlot without its rules on which slots take part (any two of 0..8, either may be empty). False
// when the card did not take the directory or a title frame (told to the user), or a compaction move
// cut off earlier could not be finished first.
bool SwapSlots(CCardSession& session, int source, int target);
