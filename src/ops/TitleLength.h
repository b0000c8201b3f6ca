// The length a clip's title frame was drawn for, read back from the frame itself: it shows the clip's
// middle frame and prints the clip's duration. For a recovered clip whose frames run on into an older
// clip's without a break in their recording time.
#pragma once
#include <cstdint>
#include <functional>

#include "card/CClipFinder.h"
#include "card/CDisk.h"
#include "ops/ITextPainter.h"
#include "video/IFrameCodec.h"

// Among the lengths shorter than clip.length, the one whose middle frame the title frame shows and
// whose duration it prints; 0 when no frame of the clip's first half is the title's picture, when a
// card read failed (the disk's GetFailure tells it) or when stop() returned true (it is asked between
// frames). codec decodes the frames; painter draws the durations compared with the title's.
std::int32_t FindTitledLength(CDisk& disk, IFrameCodec& codec, ITextPainter& painter, const FoundClip& clip,
                              const std::function<bool()>& stop);
