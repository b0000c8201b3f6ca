// Where the frames and the clock of a description come from: DV files as they are, other video files
// converted and clocks rendered from their pictures into the user's cache folder, each kept under a
// key made of its source's content and its options, so that the next use finds it ready.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "card/CardLayout.h"
#include "ops/CardDescription.h"

class CCardSession;

struct ResolvedClip {
  std::string source;          // the description's file (its name and date go to the card); empty: none
  std::string frames;          // the DV file whose frames go to the card; empty: named by fingerprint only
  bool converted = false;      // frames is a converted copy in the cache
  std::int32_t frameCount = -1;  // -1: not known (a fingerprint without a frame count)
  std::string fingerprint;
};

struct ResolvedClock {
  std::string file;         // the clock file to write; empty: named by fingerprint only
  std::string fingerprint;
  bool rendered = false;    // file was rendered from the description's pictures (now or before)
  bool renderedNow = false;
};

struct ResolvedSources {
  std::array<ResolvedClip, SLOT_COUNT> clips;
  ResolvedClock clock;
};

// Prepares every clip and the clock of description (read from path), converting and rendering what
// the cache does not hold yet, behind the progress display. False after telling the user, with the
// line, when a file is no clip, its frames differ from the fingerprint or frame count it is given, a
// clock file has the wrong size, a conversion or rendering failed; or on Abort. The cache is the
// session's services' cacheFolder.
bool ResolveSources(CCardSession& session, const std::string& path, const CardDescription& description,
                    ResolvedSources& sources);

// Shows a fault of the description at path as an error.
void ShowDescriptionError(CCardSession& session, const std::string& path, const DescriptionError& error);
