// The application: one copy at a time, the settings file and log beside the program, the media and
// display layers, the drives (never a card of its own making), and the main window run
// modally until it closes.
#pragma once

class CCardApp {
public:
  // Returns the process exit code; a second copy returns 0 at once without showing anything.
  int Run(int& argc, char** argv);
};
