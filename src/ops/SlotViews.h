// What the slot list shows for each slot (thumbnail and label), the duration texts, and the Loop toggle.
#pragma once
#include <string>

class CCardSession;
class CPicture;

constexpr int THUMBNAIL_WIDTH = 90;
constexpr int THUMBNAIL_HEIGHT = 72;

enum class ThumbnailResult {
  BLANK,     // no card, unformatted card or empty slot: show the black thumbnail
  LOADED,    // thumbnail holds the 90 x 72 picture
  KEEP_OLD,  // the read or the decoding failed (already reported): keep what is shown
};
// Reads the slot's title frame (taking its clip info into the slot table) and reduces it to a 90 x 72
// thumbnail; thumbnail is untouched unless the result is LOADED.
ThumbnailResult ReadThumbnail(CCardSession& session, int slot, CPicture& thumbnail);
// ReadThumbnail for front ends that only show or blank: true when loaded, false = show the blank one.
bool LoadThumbnail(CCardSession& session, int slot, CPicture& thumbnail);
// What a slot's row tells, for the label and for what a screen reader reads out: the front ends
// word it, this decides it.
struct SlotRowParts {
  bool used = false;     // on a ready card; the rest holds only for a used slot
  bool titled = false;   // its clip info has been read (title may still be empty)
  std::string title;
  int frames = 0;        // the duration's frame count (the title frame not counted)
  bool loop = false;
  bool atRisk = false;   // the clip a cut-off move may have damaged
};
SlotRowParts GetSlotRowParts(CCardSession& session, int slot);
// The row text: "Clock background" or "01".."08", then title, duration, size, " oo" and the at-risk
// mark for a used slot.
std::string GetSlotLabel(CCardSession& session, int slot);
// "%d:%02d:%02d.%02d %c (%d.%d MB)" of a number of frames (one frame is one 282-sector cluster).
std::string FormatDuration(int frames, bool twoLines);
// "%d:%02d:%02d.%02d" of a number of frames at 25 frames a second.
std::string FormatTime(int frames);
// Warns once per session that previews need the media components (only for result 1).
void ShowPreviewWarning(CCardSession& session, int result);
// The Loop button (or Space) on the selected slot (1..8, used): its flag becomes on and the directory
// is written at once; a failed write puts the flag back, so the label shows what the card holds.
void OnLoopToggled(CCardSession& session, bool on);
// The same for slot (1..8, used). False when the card did not take the directory (told to the user).
bool SetSlotLoop(CCardSession& session, int slot, bool on);
