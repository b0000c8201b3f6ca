#include "platform/CardLock.h"

#include <sys/file.h>

// flock belongs to the open description: closing the descriptor releases it, and an O_EXCL block
// device opened by another program without it is still refused by O_EXCL itself.
bool LockCard(int handle) { return ::flock(handle, LOCK_EX | LOCK_NB) == 0; }
