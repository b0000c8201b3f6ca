// The length a clip's title frame was drawn for, read back from the frame itself: it shows the clip's
// middle frame and prints the clip's duration. For a recovered clip whose frames run on into an older
// clip's without a break in their recording time.
#pragma once
#include <cstdint>
#include <functional>

#include "card/CClipFinder.h"
#include "card/CDisk.h"

// Among the lengths shorter than clip.length, the one whose middle frame the title frame shows and
// whose duration it prints; 0 when no frame of the clip's first half is the title's picture, when a
// card read failed (told by the card) or when stop() returned true (it is asked between frames).
std::int32_t FindTitledLength(CDisk& disk, const FoundClip& clip, const std::function<bool()>& stop);
