// vintrel-cli commands for the clock wizard's pictures: load one as the wizard would, and find the
// hands centre in a marker picture.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/PngFile.h"
#include "clock/CPicture.h"
#include "ops/ClockPictures.h"

namespace {
int LoadPicture(CliContext& context, const std::vector<std::string>& given) {
  // TakeYes comes before the count, so the two arguments left are the picture and the output path.
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 2) return Usage("load-picture PICTURE.bmp|.tga OUT.png [--yes]");
  // Asked before the picture is loaded, so a refusal ends the command with no file touched.
  if (!context.MayWrite(arguments[1])) return 1;
  CPicture picture;
  if (!LoadClockPicture(context.Files(), context.Messages(), arguments[0], picture)) return 1;
  if (!WritePictureAlphaPng(context.Files(), picture, arguments[1])) {
    return context.ReportCannotWrite(arguments[1]);
  }
  return 0;
}

// Ends with 2 for wrong usage, 1 when the marker cannot be loaded or no centre is found in it, and
// 0 with the two numbers alone on standard output for scripts to read.
int FindCentre(CliContext& context, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    std::fprintf(stderr, "usage: vintrel-cli find-centre MARKER\n");
    return 2;
  }
  CPicture marker;
  int x = 0;
  int y = 0;
  CMessages messages = context.Messages();
  // The order matters: the search runs only on a marker that was loaded, and x and y are printed
  // only when both calls succeed.
  if (!LoadClockPicture(context.Files(), messages, arguments[0], marker) || !FindHandsCentre(messages, marker, x, y)) {
    return 1;
  }
  std::printf("%d %d\n", x, y);
  return 0;
}

CliRegistration g_LoadPicture({"load-picture", "load-picture PICTURE.bmp|.tga OUT.png [--yes]",
                               "load a 720 x 576 clock picture as the wizard does; PNG alpha = 255 - transparency",
                               LoadPicture});
CliRegistration g_FindCentre({"find-centre", "find-centre MARKER", "print the hands centre \"x y\" of a marker picture",
                              FindCentre});
}  // namespace
