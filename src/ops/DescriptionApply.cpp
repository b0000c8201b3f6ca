/*
 * Prepares a card description and carries it out on the open card. Preparation loads the
 * description, resolves its clips and clock into sources, and compares these with the card to get
 * a plan and a write rate, all collected in one PreparedDescription that the apply step only
 * reads. Applying keeps a fixed order: deletions, swaps, clip writes, Loop flags, clock. The
 * writes count on slots emptied by the deletions and swaps, and the Loop stage looks at the flags
 * the card has after the writes.
 */
#include "ops/DescriptionApply.h"

#include <chrono>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/ClipOpening.h"
#include "ops/ClipReading.h"
#include "ops/ClipWriting.h"
#include "ops/ClockTransfer.h"
#include "ops/SlotViews.h"
#include "ops/WriteRates.h"

namespace {
// A directory step that the card did not take: its error has been shown; the rest is not done.
bool Stopped(CCardSession& session) {
  session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  return false;
}

// Deletions come first, so that the swaps carry only clips that stay. If slot 4 holds an unwanted
// clip and the clip in slot 2 belongs in 4, slot 4 is cleared and then 2 and 4 are swapped, which
// leaves slot 2 empty for a write.
bool DeleteAndMove(CCardSession& session, const DescriptionPlan& plan) {
  for (int slot : plan.deleted) {
    if (!ClearSlotOnCard(session, slot)) return Stopped(session);
  }
  for (const auto& [from, to] : PlanSwaps(plan)) {
    if (!SwapSlots(session, from, to)) return Stopped(session);
  }
  return true;
}

// The clip takes the source's name and date, whether its frames come from the source or from the
// converted copy in the cache.
bool WriteClips(CCardSession& session, const DescriptionPlan& plan, const ResolvedSources& sources) {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (plan.steps[static_cast<std::size_t>(slot)].change != SlotChange::WRITE) continue;
    const ResolvedClip& clip = sources.clips[static_cast<std::size_t>(slot)];
    if (session.m_Clip.Open(clip.frames, !IsAviPath(clip.frames)) != 0) return Stopped(session);
    session.m_ClipPath = clip.source;
    if (!WriteClipToSlot(session, slot, false)) return false;
  }
  return true;
}

bool SetLoops(CCardSession& session, const CardDescription& description) {
  for (int slot = 1; slot < SLOT_COUNT; ++slot) {
    const ClipDescription& clip = description.clips[static_cast<std::size_t>(slot)];
    // Compared with the flag now on the card rather than with the plan, because earlier steps have
    // changed the slots. A slot that already agrees is not written.
    if (!clip.used || (session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].loop != 0) == clip.loop) continue;
    if (!SetSlotLoop(session, slot, clip.loop)) return Stopped(session);
  }
  return true;
}

// The user's current clip is theirs: it is open again afterwards, as it was.
class CKeptClip {
public:
  explicit CKeptClip(CCardSession& session)
      : m_Session(session), m_Path(session.m_ClipPath), m_Open(session.m_Clip.IsOpen()) {}
  ~CKeptClip() {
    m_Session.m_Clip.Close();
    m_Session.m_ClipPath = m_Path;
    if (m_Open) m_Session.m_Clip.Open(m_Path, !IsAviPath(m_Path));
  }
  CKeptClip(const CKeptClip&) = delete;
  CKeptClip& operator=(const CKeptClip&) = delete;

private:
  CCardSession& m_Session;
  std::string m_Path;
  bool m_Open;
};
}  // namespace

bool PrepareSources(CCardSession& session, const std::string& path, PreparedDescription& prepared) {
  CServices& services = session.Services();
  if (session.m_Busy || !services.descriptionReader) return false;
  // Clears the result first, so that nothing from an earlier description remains when loading or
  // resolving stops halfway.
  prepared = PreparedDescription();
  prepared.path = path;
  DescriptionError error;
  if (!LoadDescription(*services.descriptionReader, session.Texts(), path, prepared.description, error)) {
    ShowDescriptionError(session, path, error);
    return false;
  }
  return ResolveSources(session, path, prepared.description, prepared.sources);
}

bool PlanForCard(CCardSession& session, PreparedDescription& prepared) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  if (!MakeDescriptionPlan(session, prepared.path, prepared.description, prepared.sources, prepared.plan)) return false;
  // Looked up by the card's sector count, the same key ApplyDescription saves the measured rate
  // under.
  prepared.rate = LoadWriteRate(session.Files(), session.Services().cacheFolder, session.m_Disk.m_SectorCount);
  return true;
}

bool PrepareDescription(CCardSession& session, const std::string& path, PreparedDescription& prepared) {
  // Asked before PrepareSources, which does not look for a card itself, so that no clip is
  // converted when there is none to plan for.
  if (!session.IsCardReady()) return false;
  return PrepareSources(session, path, prepared) && PlanForCard(session, prepared);
}

bool ApplyDescription(CCardSession& session, const PreparedDescription& prepared, bool confirm) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  const DescriptionPlan& plan = prepared.plan;
  if (plan.NothingToDo()) {
    session.ShowMessage(NOTHING_TO_DO_TEXT, MsgKind::INFORMATION);
    return true;
  }
  if (confirm) {
    std::string text = PlanText(session.Texts(), plan, prepared.sources, prepared.rate);
    if (session.ShowFormatted(DESCRIPTION_QUESTION_TEXT, MsgKind::QUESTION, text.c_str()) != ID_YES) return false;
  }
  // Taken after the question is answered, so that the user's reading time does not lower the
  // measured rate.
  auto started = std::chrono::steady_clock::now();
  {
    // The block ends before the timing and the closing message. Its destructor also runs on the
    // early returns, so a failed or aborted step still gives the user's clip back.
    CKeptClip kept(session);
    if (!DeleteAndMove(session, plan) || !WriteClips(session, plan, prepared.sources) ||
        !SetLoops(session, prepared.description)) {
      return false;
    }
    if (plan.clock == ClockChange::WRITE && !WriteClockFile(session, prepared.sources.clock.file, false)) return false;
  }
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
  // Reached only when all steps succeeded: plan.bytes covers the whole plan and would give a false
  // rate for a run cut short.
  SaveWriteRate(session.Files(), session.Services().cacheFolder, session.m_Disk.m_SectorCount, plan.bytes,
                seconds.count());
  session.ShowMessage(MATCHES_NOW_TEXT, MsgKind::INFORMATION);
  return true;
}

void OnApplyDescription(CCardSession& session) {
  if (!session.IsCardReady() || session.m_Busy) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::APPLY_DESCRIPTION, path)) return;
  PreparedDescription prepared;
  if (PrepareDescription(session, path, prepared)) ApplyDescription(session, prepared, true);
}
