/*
 * Answers the version and help options itself and hands every other command line to CCardApp,
 * whose result becomes the exit status.
 */
#include <cstdio>
#include <cstring>

#include "ui/CCardApp.h"

namespace {
const char* const HELP =
    "usage: vintrel [QT_OPTIONS]\n"
    "       vintrel --help | --version\n\n"
    "The window of Vintrel: prepares memory cards for the Pavix video player.\n"
    "Qt's own options are accepted, such as -platform offscreen|xcb and -display :N.\n"
    "See vintrel(1) and vintrel-cli(1).\n";
}  // namespace

int main(int argc, char** argv) {
  // Answered before the single-instance lock, so they also work while a window is open.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vintrel %s\n", VINTREL_VERSION);
    return 0;
  }
  // Only a lone option counts: "vintrel --help extra" has argc 3 and goes on to Run.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(HELP, stdout);
    return 0;
  }
  CCardApp application;
  return application.Run(argc, argv);
}
