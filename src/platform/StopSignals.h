// Termination requests (SIGTERM) and hang-ups (SIGHUP) for a program with an event loop: the signal
// only writes a byte into a pipe, and the loop reads the pipe like any other event source.
#pragma once

// Installs the handlers once and returns the pipe's read end (non-blocking), -1 on failure. A hang-up
// that was ignored when the program started stays ignored.
int OpenStopSignalPipe();
// Reads whatever the signals have written; true when there was anything.
bool DrainStopSignalPipe(int handle);
