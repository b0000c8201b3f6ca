// Clock picture files that fail each way the readers tell apart: one that is missing, one of no
// format they know, one cut off after its first bytes, and a readable picture of the wrong size
// (720 x 575).
#pragma once
#include <string>

#include "support/TempDir.h"

struct BadPictures {
  std::string missing;
  std::string garbage;
  std::string truncated;
  std::string wrongSize;
};

// The files in folder; false when ImageMagick could not make the wrong-sized one.
inline bool MakeBadPictures(const CTempDir& folder, BadPictures& pictures) {
  pictures.missing = folder.File("missing.bmp");
  pictures.garbage = folder.File("garbage.tga");
  WriteWholeFile(pictures.garbage, std::string(18, '\x01'));
  pictures.truncated = folder.File("cut.bmp");
  WriteWholeFile(pictures.truncated, "BM");
  pictures.wrongSize = folder.File("small.tga");
  return RunCommand("convert -size 720x575 xc:white -type TrueColor " + pictures.wrongSize) == 0;
}
