// The clock commands of the window: create a clock on the card from the wizard's pictures, copy the
// card's clock area to a ".clk" file and back, and show the clock that the card holds.
#pragma once
#include <array>

#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/ClockSettings.h"

constexpr std::uint64_t CLOCK_FILE_SIZE = 884736000;  // 43200 records of 20480 bytes, no header
constexpr int CLOCK_PREVIEW_WIDTH = 180;
constexpr int CLOCK_PREVIEW_HEIGHT = 144;

// What the wizard hands over: the four loaded 720 x 576 pictures (hour, minute, second hand, marker;
// the marker is not drawn), the centre of the hands and the options.
struct ClockInputs {
  std::array<CPicture, CLOCK_PICTURE_COUNT> pictures;
  int centreX = 0;
  int centreY = 0;
  ClockOptions options;
  bool previewOnly = false;  // "Generate preview only": one picture of the local time, repeated
  int threads = 0;           // render workers: 0 one per core, 1 the single-threaded loop
};

// The run of the wizard's pictures, centre and options (the pictures stay inputs').
struct ClockRun;
ClockRun MakeClockRun(const ClockInputs& inputs);

// Asks "Write clock to flash card?" and, on Yes, renders, encodes and writes all 43200 records in
// clock order behind the progress display; Abort or a failed write ends with "Operation aborted.".
// The wizard and the settings are the caller's (it has already run them).
void CreateClock(CCardSession& session, ClockInputs& inputs);
// Copies a clock file onto the card's clock area.
void OnWriteClockFromFile(CCardSession& session);
// The same for the clock file at path; confirm asks "Write clock to flash card?" first. True when the
// card holds the file's clock.
bool WriteClockFile(CCardSession& session, const std::string& path, bool confirm);
// Copies the card's clock area into a clock file.
void OnReadClockToFile(CCardSession& session);
// Shows record 0:15:37 of the card, reduced to 180 x 144, in the clock preview (black without a card).
void ShowClockPreview(CCardSession& session);
