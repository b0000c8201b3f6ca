/*
 * Works out the least a card needs to match a description and how many bytes that will write,
 * without changing the card. Clips are paired with card slots by fingerprint, the pairing is
 * checked for missing files and for room, and then it becomes one step per slot and a list of
 * slots to clear. PlanSwaps turns the moves into slot swaps, both for the byte estimate here and
 * for the code that applies the plan, so both see the same sequence. The estimate replays
 * deletions, swaps and writes on a copy of the slot table, and PlanText shows the result to the
 * user.
 */
#include "ops/DescriptionPlan.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/CardFingerprints.h"
#include "ops/ClipOpening.h"
#include "ops/ClipPlacement.h"
#include "ops/ProgressRate.h"
#include "ops/ReadBack.h"
#include "ops/SlotViews.h"
#include "video/CDataFile.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"

namespace {
constexpr int CLOCK_SAMPLES = 16;  // records spread over the dial (and the last one) compared first

// The card's clips as the plan learns about them: fingerprints read once, on demand.
class CCardClips {
public:
  // One object serves a whole matching run, so a clip tried against several descriptions is read
  // whole at most once. The tests run from cheap to dear: slot used, frame count, stored
  // fingerprint, first frame, full read.
  CCardClips(CCardSession& session) : m_Session(session) {}
  // True when the clip in card slot c holds exactly the wanted frames; false also on a failed read
  // (then Failed()).
  bool Holds(int c, const ResolvedClip& wanted) {
    if (!m_Session.IsSlotUsed(c)) return false;
    // A slot's length counts one cluster more than the clip has frames, so a length of 251 means
    // 250 frames.
    std::int32_t frames = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(c)].length - 1;
    // A negative frameCount means the count is not known; the fingerprint then has to decide.
    if (wanted.frameCount >= 0 && wanted.frameCount != frames) return false;
    std::optional<std::string>& print = m_Prints[static_cast<std::size_t>(c)];
    // A fingerprint already read answers without another look at the card.
    if (print) return *print == wanted.fingerprint;
    if (!wanted.frames.empty() && frames > 0 && !FirstFrameMatches(c, wanted.frames)) return false;
    std::string read;
    CByteProgress progress(m_Session, SlotFrameBytes(m_Session, c));
    // On failure nothing is stored in m_Prints, and m_Failed stays set, so the caller must ask
    // Failed() before taking false to mean a different clip.
    if (!FingerprintSlot(m_Session, c, progress, read)) {
      m_Failed = true;
      return false;
    }
    print = read;
    return *print == wanted.fingerprint;
  }
  bool Failed() const { return m_Failed; }

private:
  // A cheap look before the clip is read whole: most clips of the same length differ at once.
  bool FirstFrameMatches(int c, const std::string& file) {
    CDvSource source(m_Session.Files(), m_Session.Services().aviReaders);
    std::vector<std::uint8_t> expected(FRAME_SIZE), card(FRAME_SIZE);
    // True here means "not ruled out": when the file cannot give its first frame, the fingerprint
    // of the whole clip decides.
    if (source.Open(file, !IsAviPath(file)) != 0 || !source.ReadFrame(0, expected.data())) return true;
    const SlotInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(c)];
    IBlockDevice* device = m_Session.m_Disk.GetDevice();
    int error = 0;
    // A failed read is told by the whole read that follows.
    if (!device || !ReadWhole(*device, ClusterOffset(static_cast<std::int64_t>(info.start) + 1), card.data(),
                              card.size(), error)) {
      return true;
    }
    return expected == card;
  }

  CCardSession& m_Session;
  std::array<std::optional<std::string>, SLOT_COUNT> m_Prints;
  bool m_Failed = false;
};

// match[d]: the card slot whose clip slot d of the description gets, -1 for none. The clip already
// in d is preferred, so that nothing moves that need not. False when a card read stopped.
bool MatchClips(CCardSession& session, const CardDescription& description, const ResolvedSources& sources,
                std::array<int, SLOT_COUNT>& match) {
  // Two passes are needed. Say slots 1 and 2 both want clip A and the card has it only in slot 2:
  // the first pass keeps it in 2, and slot 1 stays at -1 and is written. A single pass would give
  // A to slot 1 and then have to write slot 2.
  match.fill(-1);
  std::array<bool, SLOT_COUNT> taken{};
  CCardClips card(session);
  for (int d = 0; d < SLOT_COUNT; ++d) {
    if (!description.clips[static_cast<std::size_t>(d)].used) continue;
    if (card.Holds(d, sources.clips[static_cast<std::size_t>(d)])) {
      match[static_cast<std::size_t>(d)] = d;
      taken[static_cast<std::size_t>(d)] = true;
    }
    if (card.Failed()) return false;
  }
  for (int d = 0; d < SLOT_COUNT; ++d) {
    if (!description.clips[static_cast<std::size_t>(d)].used || match[static_cast<std::size_t>(d)] >= 0) continue;
    for (int c = 0; c < SLOT_COUNT; ++c) {
      // A card clip serves one described slot only, since a move cannot leave a copy behind.
      if (taken[static_cast<std::size_t>(c)] || !card.Holds(c, sources.clips[static_cast<std::size_t>(d)])) {
        if (card.Failed()) return false;
        continue;
      }
      match[static_cast<std::size_t>(d)] = c;
      taken[static_cast<std::size_t>(c)] = true;
      break;
    }
  }
  return true;
}

// A card read that stopped: a read error was told where it happened; an Abort (which a read error
// also asks for) is told here.
bool ReadStopped(CCardSession& session) {
  if (session.m_Abort) session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  return false;
}

// Returns false in every case, so that a caller can report the error and leave in one statement.
bool Fail(CCardSession& session, const std::string& path, int line, const std::string& message) {
  ShowDescriptionError(session, path, DescriptionError{line, message});
  return false;
}

// Needs the finished match. A card clip that no slot claims goes into plan.deleted even when its
// slot is then filled by a move or a write, so a slot can be in that list while its step says MOVE
// or WRITE.
void FillSteps(const CCardSession& session, const CardDescription& description, const std::array<int, SLOT_COUNT>& match,
               DescriptionPlan& plan) {
  std::array<bool, SLOT_COUNT> kept{};
  for (int c : match) {
    if (c >= 0) kept[static_cast<std::size_t>(c)] = true;
  }
  const std::vector<SlotInfo>& card = session.m_Disk.m_Slots;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    std::size_t s = static_cast<std::size_t>(slot);
    SlotStep& step = plan.steps[s];
    bool occupied = session.IsSlotUsed(slot);
    if (occupied && !kept[s]) plan.deleted.push_back(slot);
    if (!description.clips[s].used) {
      // EMPTY also covers a slot whose clip moves elsewhere. If slot 1's clip goes to slot 3 and
      // slot 1 is not described, slot 3 gets MOVE and slot 1 gets EMPTY, not DELETE.
      step.change = occupied && !kept[s] ? SlotChange::DELETE : SlotChange::EMPTY;
      continue;
    }
    int from = match[s];
    step.change = from < 0 ? SlotChange::WRITE : from == slot ? SlotChange::KEEP : SlotChange::MOVE;
    step.from = from;
    step.replaces = step.change == SlotChange::WRITE && occupied;
    if (slot == 0) continue;  // the clock background keeps the flag it gets
    step.loop = description.clips[s].loop;
    // The flag travels with a moved clip, so it is read at the slot the clip comes from.
    bool current = from >= 0 && card[static_cast<std::size_t>(from)].loop != 0;  // a written clip starts without
    step.loopChanges = step.loop != current;
  }
}

// The clips' clusters against the card's; the line of the slot from which on they no longer fit.
bool CheckRoom(CCardSession& session, const std::string& path, const CardDescription& description,
               const ResolvedSources& sources, const std::array<int, SLOT_COUNT>& match) {
  std::int64_t need = 0;
  int overflow = -1;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    std::size_t s = static_cast<std::size_t>(slot);
    if (!description.clips[s].used) continue;
    // A clip already on the card counts with its length there; one to be written needs a cluster
    // for each frame and one more.
    std::int64_t clusters = match[s] >= 0 ? session.m_Disk.m_Slots[static_cast<std::size_t>(match[s])].length
                                          : sources.clips[s].frameCount + 1;
    need += clusters;
    // The first slot over the limit is remembered, but the sum goes on so that the message gives
    // the full need. With 1000 clusters and clips of 600, 500 and 300, the second clip's line is
    // named and 1400 is shown. A single clip over MAX_CLIP_CLUSTERS is refused even when the card
    // has room.
    if (overflow < 0 && (need > session.m_Disk.m_TotalClusters || clusters > MAX_CLIP_CLUSTERS)) overflow = slot;
  }
  if (overflow < 0) return true;
  const ClipDescription& clip = description.clips[static_cast<std::size_t>(overflow)];
  return Fail(session, path, clip.fileLine ? clip.fileLine : clip.line,
              session.Texts().FormatText(DOES_NOT_FIT_TEXT, static_cast<int>(need), session.m_Disk.m_TotalClusters));
}

// Records spread over the dial, compared with the clock file: a clock made otherwise differs in them.
bool SamplesMatch(CCardSession& session, const std::string& file) {
  CDataFile clock(session.Files());
  IBlockDevice* device = session.m_Disk.GetDevice();
  // False, here and on a failed read below, makes PlanClock choose to write the clock without
  // reading the whole area.
  if (!device || !clock.OpenFile(file, false)) return false;
  std::vector<std::uint8_t> card(CLOCK_RECORD_SIZE), wanted(CLOCK_RECORD_SIZE);
  for (int i = 0; i <= CLOCK_SAMPLES; ++i) {
    // The step is rounded down and the last round takes the final record. With 1600 records, these
    // would be 0, 100 and so on to 1500, then 1599.
    int k = i == CLOCK_SAMPLES ? CLOCK_RECORD_COUNT - 1 : i * (CLOCK_RECORD_COUNT / CLOCK_SAMPLES);
    int error = 0;
    std::uint64_t offset = static_cast<std::uint64_t>(k) * CLOCK_RECORD_SIZE;
    try {
      clock.Seek(offset);
      clock.ReadExact(wanted.data(), wanted.size());
    } catch (const CFileException&) {
      return false;
    }
    if (!ReadWhole(*device, CLOCK_AREA_OFFSET + offset, card.data(), card.size(), error)) return false;
    if (card != wanted) return false;
  }
  return true;
}

// Starts from WRITE and goes back to KEEP only when the fingerprint of the whole area agrees.
// Matching samples do not settle it; they only make the full read worthwhile.
bool PlanClock(CCardSession& session, const std::string& path, const CardDescription& description,
               const ResolvedClock& clock, DescriptionPlan& plan) {
  if (description.clock.source == ClockDescription::Source::NONE) return true;
  plan.clock = ClockChange::WRITE;
  if (!clock.file.empty() && !SamplesMatch(session, clock.file)) return true;
  std::string print;
  bool zero = false;
  {
    CByteProgress progress(session, CLOCK_FILE_SIZE);
    if (!FingerprintClockArea(session, progress, print, zero)) return ReadStopped(session);
  }
  if (print == clock.fingerprint) plan.clock = ClockChange::KEEP;
  // Without a file the clock is known by fingerprint alone, so it can be kept but not written, and
  // a card with another clock is refused.
  if (plan.clock == ClockChange::WRITE && clock.file.empty()) {
    return Fail(session, path, description.clock.fingerprintLine,
                session.Texts().LoadText(CLOCK_NOT_ON_CARD_TEXT));
  }
  return true;
}

// The clusters the compactions before each write move, as the writes will find them.
std::uint64_t CompactionBytes(std::vector<SlotInfo> slots, const DescriptionPlan& plan, const ResolvedSources& sources,
                              std::int32_t totalClusters) {
  std::uint64_t bytes = 0;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (plan.steps[static_cast<std::size_t>(slot)].change != SlotChange::WRITE) continue;
    std::int32_t need = sources.clips[static_cast<std::size_t>(slot)].frameCount + 1;
    std::vector<ClipRun> runs = BuildRunList(slots);
    SortRuns(runs);
    AppendEndMarker(runs, totalClusters);
    std::int32_t first = runs.empty() ? 0 : FindFirstFit(runs, need);
    // Negative means that no single gap holds the clip, even if the free clusters together would.
    // Only then are the moves of a compaction counted.
    if (first < 0) {
      for (const ClipMove& move : PlanCompaction(runs)) {
        // Each move costs its clusters and one sector. A run moved from cluster 500 to 200 has a
        // shift of 300, which is also taken off the start of each rider so that it stays with its
        // run.
        bytes += static_cast<std::uint64_t>(move.length) * CLUSTER_SIZE + SECTOR_SIZE;
        std::int32_t shift = move.from - move.to;
        slots[static_cast<std::size_t>(move.slot)].start -= shift;
        for (int rider : move.riders) slots[static_cast<std::size_t>(rider)].start -= shift;
      }
      // The runs are built anew because the old list still has the starts from before the
      // compaction.
      runs = BuildRunList(slots);
      SortRuns(runs);
      AppendEndMarker(runs, totalClusters);
      first = std::max(0, FindFirstFit(runs, need));
    }
    // Records the placed clip, so that the next write in the loop finds these clusters occupied.
    slots[static_cast<std::size_t>(slot)].start = first;
    slots[static_cast<std::size_t>(slot)].length = need;
  }
  return bytes;
}

// Must count in the order the plan is carried out. The total is shown as the size of the job and
// is later divided by the time taken to get the card's write rate, so a cost left out here would
// distort both.
std::uint64_t PlannedBytes(const CCardSession& session, const DescriptionPlan& plan, const ResolvedSources& sources) {
  std::vector<SlotInfo> slots = session.m_Disk.m_Slots;
  std::uint64_t bytes = plan.deleted.size() * SECTOR_SIZE;
  for (int slot : plan.deleted) slots[static_cast<std::size_t>(slot)] = SlotInfo{};
  for (const auto& [a, b] : PlanSwaps(plan)) {
    std::swap(slots[static_cast<std::size_t>(a)], slots[static_cast<std::size_t>(b)]);
    bytes += SECTOR_SIZE;
    // An empty side adds nothing: exchanging a clip with an empty slot counts one sector and one
    // cluster, exchanging two clips one sector and two clusters.
    for (int side : {a, b}) bytes += slots[static_cast<std::size_t>(side)].length ? CLUSTER_SIZE : 0;
  }
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotStep& step = plan.steps[static_cast<std::size_t>(slot)];
    if (step.change == SlotChange::WRITE) {
      bytes += static_cast<std::uint64_t>(sources.clips[static_cast<std::size_t>(slot)].frameCount + 1) * CLUSTER_SIZE +
               SECTOR_SIZE;
    }
    if (step.loopChanges) bytes += SECTOR_SIZE;
  }
  bytes += CompactionBytes(slots, plan, sources, session.m_Disk.m_TotalClusters);
  if (plan.clock == ClockChange::WRITE) bytes += CLOCK_FILE_SIZE;
  return bytes;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// EMPTY and DELETE return at once, as they have no clip to which a Loop change could be added. The
// other cases fall through to the Loop note.
std::string SlotText(const CTexts& texts, const SlotStep& step, const ResolvedClip& clip) {
  std::string text;
  switch (step.change) {
    case SlotChange::EMPTY: return texts.LoadText(PLAN_EMPTY_TEXT);
    case SlotChange::DELETE: return texts.LoadText(PLAN_DELETE_TEXT);
    case SlotChange::KEEP: text = texts.LoadText(PLAN_KEEP_TEXT); break;
    case SlotChange::MOVE: text = texts.FormatText(PLAN_MOVE_TEXT, step.from); break;
    case SlotChange::WRITE: {
      // Counts the frames only, so it is a little less than the clip's share of plan.bytes, which
      // includes the extra cluster and a sector.
      std::string size = FormatMegabytes(static_cast<double>(clip.frameCount) * FRAME_SIZE);
      text = texts.FormatText(clip.converted ? PLAN_WRITE_CONVERTED_TEXT : PLAN_WRITE_CLIP_TEXT,
                              FileName(clip.source).c_str(), clip.frameCount, size.c_str());
      break;
    }
  }
  if (step.loopChanges) text += texts.LoadText(step.loop ? PLAN_LOOP_ON_TEXT : PLAN_LOOP_OFF_TEXT);
  return text;
}

std::string ClockText(const CTexts& texts, const DescriptionPlan& plan, const ResolvedClock& clock) {
  if (plan.clock == ClockChange::KEEP) return texts.LoadText(PLAN_KEEP_TEXT);
  if (!clock.rendered) return texts.FormatText(PLAN_WRITE_FILE_TEXT, FileName(clock.file).c_str());
  return texts.LoadText(clock.renderedNow ? PLAN_RENDER_TEXT : PLAN_RENDERED_BEFORE_TEXT);
}
}  // namespace

// A kept clip whose Loop flag changes still counts as work. A clock of NONE or KEEP does not.
bool DescriptionPlan::NothingToDo() const {
  for (const SlotStep& step : steps) {
    if (step.change == SlotChange::MOVE || step.change == SlotChange::WRITE || step.change == SlotChange::DELETE ||
        step.loopChanges) {
      return false;
    }
  }
  return clock != ClockChange::WRITE;
}

// Fills the slots in ascending order, following clips that earlier swaps have displaced. If slots
// 1, 2 and 3 want the clips from 2, 3 and 1, the swaps are (2,1) and (3,2); the clip from 1 has by
// then been pushed to 2 and on to 3, so slot 3 needs none.
std::vector<std::pair<int, int>> PlanSwaps(const DescriptionPlan& plan) {
  // where[c]: the slot the clip that was in card slot c is in now.
  std::array<int, SLOT_COUNT> where{}, holder{};
  // The two arrays are inverses of each other: where[c] == s exactly when holder[s] == c. Each
  // swap has to update both.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) where[static_cast<std::size_t>(slot)] = holder[static_cast<std::size_t>(slot)] = slot;
  std::vector<std::pair<int, int>> swaps;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotStep& step = plan.steps[static_cast<std::size_t>(slot)];
    if (step.change != SlotChange::MOVE) continue;
    int now = where[static_cast<std::size_t>(step.from)];
    if (now == slot) continue;
    swaps.emplace_back(now, slot);
    // Read before the exchange on the next line, which overwrites holder[slot].
    int other = holder[static_cast<std::size_t>(slot)];  // the card slot whose clip sat in slot
    std::swap(holder[static_cast<std::size_t>(now)], holder[static_cast<std::size_t>(slot)]);
    where[static_cast<std::size_t>(step.from)] = slot;
    where[static_cast<std::size_t>(other)] = now;
  }
  return swaps;
}

// The order matters: a missing file or lack of room is reported before the clock area is read, and
// the bytes are counted last because they depend on the deletions, the steps and the clock
// decision.
bool MakeDescriptionPlan(CCardSession& session, const std::string& path, const CardDescription& description,
                         const ResolvedSources& sources, DescriptionPlan& plan) {
  plan = DescriptionPlan();
  std::array<int, SLOT_COUNT> match{};
  if (!MatchClips(session, description, sources, match)) return ReadStopped(session);
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const ClipDescription& clip = description.clips[static_cast<std::size_t>(slot)];
    // A clip given by fingerprint alone can only come from this card. Checking it here means that
    // each slot later marked WRITE has a file named for it.
    if (clip.used && clip.file.empty() && match[static_cast<std::size_t>(slot)] < 0) {
      return Fail(session, path, clip.fingerprintLine, session.Texts().LoadText(CLIP_NOT_ON_CARD_TEXT));
    }
  }
  if (!CheckRoom(session, path, description, sources, match)) return false;
  FillSteps(session, description, match, plan);
  if (!PlanClock(session, path, description, sources.clock, plan)) return false;
  plan.bytes = PlannedBytes(session, plan, sources);
  return true;
}

std::string PlanText(const CTexts& texts, const DescriptionPlan& plan, const ResolvedSources& sources,
                     const WriteRate& rate) {
  std::string text;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    std::size_t s = static_cast<std::size_t>(slot);
    std::string line = SlotText(texts, plan.steps[s], sources.clips[s]);
    text += texts.FormatText(PLAN_SLOT_LINE_TEXT, slot, line.c_str()) + "\n";
  }
  if (plan.clock != ClockChange::NONE) {
    text += texts.FormatText(PLAN_CLOCK_LINE_TEXT, ClockText(texts, plan, sources.clock).c_str()) + "\n";
  }
  std::string size = FormatMegabytes(static_cast<double>(plan.bytes));
  std::string speed = FormatMegabytes(rate.bytesPerSecond);
  double seconds = static_cast<double>(plan.bytes) / rate.bytesPerSecond;
  // Adding 0.5 before the cut rounds to the nearest second: 34.6 becomes 35 and 34.4 becomes 34.
  std::string time = FormatDuration(static_cast<std::uint64_t>(seconds + 0.5));
  text += texts.FormatText(PLAN_BYTES_TEXT, size.c_str(), time.c_str(), speed.c_str());
  text += " " + texts.LoadText(rate.measured ? PLAN_MEASURED_TEXT : PLAN_TYPICAL_TEXT) + "\n";
  return text;
}
