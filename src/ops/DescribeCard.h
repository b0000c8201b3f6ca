// The description of a card as it is: each clip's name, frame count, fingerprint and Loop flag and the
// clock area's fingerprint, written as a description file. Saved beside a file, it also keeps each
// clip's frames as a raw DV file and the clock as a clock file, so other cards can be made alike.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "card/CardLayout.h"
#include "card/ClipInfo.h"

class CCardSession;

struct DescribedClip {
  bool used = false;
  ClipInfo info;              // the title the card gives the clip (its magic unset when it has none)
  std::string fingerprint;
  std::int32_t frames = 0;
  bool loop = false;
  std::string file;           // as the description names it (relative); empty when not saved
};

struct DescribedCard {
  std::array<DescribedClip, SLOT_COUNT> clips;
  bool hasClock = false;      // false: the clock area was never written (zeros only)
  std::string clockFingerprint;
  std::string clockFile;      // as the description names it; empty when not saved
};

// A clip's date as "YYYY-MM-DD" of the stored numbers, whatever they are; empty when the clip
// information is not valid or its date is all zero (none).
std::string ClipDateText(const ClipInfo& info);

// Reads every clip and the clock area of the open, formatted card behind the progress display.
// False when a read failed (told) or Abort was pressed.
bool DescribeCard(CCardSession& session, DescribedCard& card);

// The description as a TOML file. Without files it names the clips and the clock by fingerprint only:
// it then describes this card, and makes no other card.
std::string DescriptionText(const DescribedCard& card);

// Describes the card into path, with the clips and the clock saved beside it (NAME.dv for each clip,
// slotN/NAME.dv where two clips share a name, clock.clk). A file already there is kept when it holds
// the same; otherwise the user is asked before it is replaced. False when a read or write failed
// (told), on Abort, or when the user kept a file that differs.
bool SaveDescription(CCardSession& session, const std::string& path, DescribedCard& card);

// "Save description...": the save dialog, then SaveDescription.
void OnSaveDescription(CCardSession& session);
