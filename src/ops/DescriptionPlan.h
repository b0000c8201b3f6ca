// What making the card match a description changes, slot by slot and for the clock: a clip already on
// the card (the same frames) is kept or moved, never written again; the rest is written, deleted, or
// has its Loop flag set. Also the bytes that takes, and the order in which the moves run.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "card/CDisk.h"
#include "ops/DescriptionSources.h"

class CTexts;

enum class SlotChange { EMPTY, KEEP, MOVE, WRITE, DELETE };

struct SlotStep {
  SlotChange change = SlotChange::EMPTY;
  int from = -1;             // MOVE: the slot the clip is in now
  bool replaces = false;     // WRITE: the slot's present clip goes first
  bool loop = false;         // the Loop flag wanted (slots 1 to 8)
  bool loopChanges = false;  // the flag differs from the one the clip will have without a change
};

enum class ClockChange { NONE, KEEP, WRITE };

struct DescriptionPlan {
  std::array<SlotStep, SLOT_COUNT> steps;
  std::vector<int> deleted;  // card slots whose clip is on no slot of the description
  ClockChange clock = ClockChange::NONE;
  std::uint64_t bytes = 0;   // to be written, about (directory writes and title frames included)
  bool NothingToDo() const;
};

// Compares the open card with the resolved description. Card clips that may be one of the
// description's (the same frame count and first frame) are read whole and compared by fingerprint;
// the clock area is read when a spread of its records matches. False after telling the user: a read
// failed, Abort, a clip or clock named by fingerprint only is not on the card, or the clips do not fit
// (the line of the slot that overflows).
bool MakeDescriptionPlan(CCardSession& session, const std::string& path, const CardDescription& description,
                         const ResolvedSources& sources, DescriptionPlan& plan);

// The swaps (MoveSlot's, slot 0 included) that put every moved clip in its slot, in order.
std::vector<std::pair<int, int>> PlanSwaps(const DescriptionPlan& plan);

// Where the plan's time comes from: the write rate measured on cards of this size, else a typical one.
struct WriteRate {
  double bytesPerSecond = 20e6;  // a typical card, in the MB of 10^6 bytes that cards are sold in
  bool measured = false;
};

// The plan in the language of texts: a line per slot and the clock, then the bytes and the time.
std::string PlanText(const CTexts& texts, const DescriptionPlan& plan, const ResolvedSources& sources,
                     const WriteRate& rate);
