// A card is held by one program at a time: whoever opens it takes an exclusive lock on the open
// descriptor, and a second opener is refused at once instead of writing beside the first.
#pragma once

// Takes the exclusive lock on handle without waiting. False when another open description holds it.
bool LockCard(int handle);
