/*
 * Turns stop signals into bytes in a pipe that an event loop can watch and drain.
 */
#include "platform/StopSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
int g_WriteEnd = -1;

// May interrupt any code, so it makes only the async-signal-safe write call and restores errno.
void OnStopSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(g_WriteEnd, &byte, 1);  // a full pipe already says enough
  errno = saved;
}

void Install(int number) {
  struct sigaction previous {};
  if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, nullptr);
}
}  // namespace

int OpenStopSignalPipe() {
  static int readEnd = -1;
  if (readEnd >= 0) return readEnd;
  int ends[2];
  // Non-blocking at both ends: a full pipe cannot stall the handler, and draining stops once the
  // pipe is empty.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  readEnd = ends[0];
  // Set before the handlers are installed, so they never see -1.
  g_WriteEnd = ends[1];
  Install(SIGTERM);
  Install(SIGHUP);
  return readEnd;
}

bool DrainStopSignalPipe(int handle) {
  char bytes[64];
  bool any = false;
  while (::read(handle, bytes, sizeof bytes) > 0) any = true;
  return any;
}
