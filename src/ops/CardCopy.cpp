/*
 * Copies a card to a card file or to other cards, and a card file back to the card. Each copy runs
 * through RunCardCopy: the calling thread reads chunks from a source and publishes them in a
 * queue, and one thread per target takes and writes them, then finishes its copy. The calling
 * thread alone talks to the front end, and a shared abort flag carries a stop to the targets. Each
 * target leaves its outcome in m_Result, which the callers turn into messages once the threads
 * have been joined.
 */
#include "ops/CardCopy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CardDiscovery.h"
#include "ops/ChunkQueue.h"
#include "ops/DirectoryBackupFile.h"
#include "ops/OutputFiles.h"
#include "ops/ReadBack.h"
#include "ops/SlotViews.h"

namespace {
constexpr std::size_t QUEUE_CHUNKS = 8;
// How long one wait on the queue or on the target threads lasts before progress and events get
// their turn again.
constexpr auto TICK = std::chrono::milliseconds(50);

// Counts the target threads that have ended; the caller waits on it between its ticks.
struct CFinished {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  void Add() {
    std::lock_guard<std::mutex> lock(mutex);
    ++count;
    changed.notify_all();
  }
  // The count is tested under the lock before any waiting, so a thread that ended earlier is not
  // missed. False means the time ran out first.
  bool WaitFor(int wanted, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, wait, [&] { return count >= wanted; });
  }
};

// Body of one target's thread. When Begin or Put returns false the target drops out with the
// result it has, and the other targets go on.
void RunTarget(CCopyTarget& target, const CardCopyPlan& plan, CChunkQueue& queue, int index,
               const std::atomic<bool>& abort, CFinished& finished) {
  bool alive = target.Begin(plan);
  while (alive) {
    std::shared_ptr<const CopyChunk> chunk = queue.Take(index);
    if (!chunk) break;
    alive = target.Put(*chunk);
  }
  // Done on every way out of the loop, so that the reader does not go on counting this target
  // among the queue's consumers.
  queue.Leave(index);
  if (alive) {
    // Take gives null both at the regular end and after a cancel; the flag tells them apart, so a
    // partial copy is not finished as if it were whole.
    if (abort) {
      target.m_Result = CopyResult::ABORTED;
    } else {
      target.Finish(plan, abort);
    }
  }
  // Comes last, after m_Result is settled, because the calling thread stops waiting once every
  // target is counted.
  finished.Add();
}

// With a total of 200, one target at 100 and one that has failed give (100 + 200) / 2 = 150, so a
// failed target does not hold the display back. The sum has 64 bits because it adds up whole
// totals.
std::uint32_t AverageDone(const std::vector<CCopyTarget*>& targets, std::uint32_t total) {
  std::uint64_t sum = 0;
  for (const CCopyTarget* target : targets) {
    // A target that has ended counts as complete, whatever its outcome.
    sum += target->m_Result == CopyResult::PENDING ? target->m_Done.load() : total;
  }
  return targets.empty() ? 0 : static_cast<std::uint32_t>(sum / targets.size());
}

std::string CardName(CCardSession& session) {
  // Drive numbers count from 0 and names from 1: drive 2 is "CARD3". Without a valid selection the
  // bare "CARD" is used.
  if (session.m_SelectedCard >= 0 && session.m_SelectedCard < static_cast<int>(session.m_CardList.size())) {
    return "CARD" + std::to_string(session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)].drive + 1);
  }
  return "CARD";
}

void ShowFileMessage(CCardSession& session, int textId, const std::string& path, MsgKind kind = MsgKind::ERROR) {
  session.ShowFormatted(textId, kind, path.c_str());
}

// The card is read through its device on the calling thread; a failure there is the card's read error.
bool CopyFromCard(CCardSession& session, const CardCopyPlan& plan, const std::vector<CCopyTarget*>& targets,
                  ICopyObserver* observer) {
  // Both callers test IsCardReady before they come here, as the device pointer is used directly.
  CCardDiskSource source(*session.m_Disk.GetDevice(), plan);
  bool read = RunCardCopy(session, source, targets, observer);
  if (!read) session.ShowMessage(READ_ERROR_TEXT, MsgKind::ERROR);
  return read;
}
}  // namespace

// Returns false only when the source failed. A user's stop or a failed target still returns true,
// so callers must look at each target's m_Result as well.
bool RunCardCopy(CCardSession& session, ICardSource& source, const std::vector<CCopyTarget*>& targets,
                 ICopyObserver* observer) {
  const CardCopyPlan& plan = source.Plan();
  const std::uint32_t total = 2 * CopyUnits(plan);
  CChunkQueue queue(static_cast<int>(targets.size()), QUEUE_CHUNKS);
  std::atomic<bool> abort{false};
  CFinished finished;
  session.BeginOperation(total);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // The threads hold references to the plan, queue, flag and counter of this call, so nothing
    // may leave the function before they are joined.
    threads.emplace_back(RunTarget, std::ref(*targets[i]), std::cref(plan), std::ref(queue), static_cast<int>(i),
                         std::cref(abort), std::ref(finished));
  }
  auto shown = std::chrono::steady_clock::now();
  // Returns true when the user wants to stop. The observer is served at most once per 100 ms,
  // however often this runs.
  auto tick = [&] {
    session.SetProgress(AverageDone(targets, total));
    auto now = std::chrono::steady_clock::now();
    if (observer && now - shown >= 2 * TICK) {
      observer->ShowTargets(targets, total, false);
      shown = now;
    }
    return session.PumpMessages();
  };
  bool stopped = false;
  while (!stopped && queue.HasConsumers()) {
    std::shared_ptr<CopyChunk> chunk = queue.GetEmpty();
    // False stands for the end of the data as well as for a failure; Failed tells which after the
    // loop.
    if (!source.Next(*chunk)) break;
    // Hashed once, here, for every target (while they write the chunks before it); their read-back
    // checks compare with it.
    if (chunk->kind != ChunkKind::CLOCK_RECORDS) {
      chunk->hash = HashBytes(chunk->bytes.data(), static_cast<std::size_t>(chunk->count) * chunk->UnitSize());
    }
    while (!queue.TryPublish(chunk, TICK) && !stopped) stopped = tick();
    // Needed as well when the chunk went in at once, or progress and Abort would stand still while
    // the targets keep up.
    if (!stopped) stopped = tick();
  }
  bool sourceFailed = source.Failed();
  if (stopped || sourceFailed) {
    // The flag must be set before the cancel: a target woken by Cancel reads it to decide whether
    // to call Finish.
    abort = true;
    queue.Cancel();
  } else {
    queue.Close();
  }
  // Abort still reaches targets that are reading back.
  while (!finished.WaitFor(static_cast<int>(targets.size()), TICK)) {
    if (tick()) abort = true;
  }
  for (std::thread& thread : threads) thread.join();
  for (CCopyTarget* target : targets) {
    // Covers targets that ended without setting a result, so none is still pending when the
    // observer and the callers read them.
    if (target->m_Result == CopyResult::PENDING) target->m_Result = CopyResult::ABORTED;
  }
  session.SetProgress(total);
  if (observer) observer->ShowTargets(targets, total, true);
  session.EndOperation();
  return !sourceFailed;
}

// Refuses a directory with slots outside the card or overlapping one another, and tells the user
// which slots, before any target is written.
bool MakeSourcePlan(CCardSession& session, CardCopyPlan& plan) {
  const CDisk& disk = session.m_Disk;
  int badSlot = -1, otherSlot = -1;
  switch (MakeCopyPlan(disk.m_Slots, disk.m_TotalClusters, plan, badSlot, otherSlot)) {
    case PlanProblem::NONE: return true;
    case PlanProblem::OUTSIDE_CARD:
      session.ShowFormatted(OUTSIDE_CARD_TEXT, MsgKind::ERROR, badSlot);
      return false;
    case PlanProblem::OVERLAP:
      session.ShowFormatted(OVERLAP_TEXT, MsgKind::ERROR, badSlot, otherSlot);
      return false;
  }
  return false;
}

// One line for the user per target. A target still pending reads as aborted.
std::string CopyResultText(const CTexts& texts, const CCopyTarget& target, const CardCopyPlan& plan) {
  const char* name = target.Name().c_str();
  switch (target.m_Result) {
    case CopyResult::MATCHED: return texts.FormatText(COPY_VERIFIED_TEXT, name);
    case CopyResult::OPEN_FAILED: return texts.FormatText(COPY_OPEN_FAILED_TEXT, name);
    case CopyResult::IN_USE: return texts.FormatText(COPY_IN_USE_TEXT, name);
    case CopyResult::SAME_AS_SOURCE: return texts.FormatText(SAME_CARD_TEXT, name);
    case CopyResult::TOO_SMALL: {
      // A plan of 5000 clusters on a card of 4200 misses 800; the text gives that as a count and
      // as a time.
      std::int64_t missing = plan.needClusters - target.m_TotalClusters;
      if (missing < 1) missing = 1;  // a card without a data area misses at least the room for a directory
      return texts.FormatText(TOO_SMALL_TEXT, name, static_cast<int>(plan.needClusters),
                        static_cast<int>(target.m_TotalClusters), static_cast<int>(missing),
                        FormatTime(static_cast<int>(missing)).c_str());
    }
    case CopyResult::WRITE_FAILED:
    case CopyResult::FILE_FAILED: return texts.FormatText(COPY_WRITE_FAILED_TEXT, name, std::strerror(target.m_Error));
    case CopyResult::READ_FAILED: return texts.FormatText(COPY_READ_BACK_FAILED_TEXT, name);
    case CopyResult::MISMATCH: return texts.FormatText(COPY_MISMATCH_TEXT, name);
    case CopyResult::PENDING:
    case CopyResult::ABORTED: return texts.FormatText(COPY_ABORTED_TEXT, name);
  }
  return {};
}

// ---- save ----

void OnSaveCard(CCardSession& session) {
  if (!session.IsCardReady() || session.m_Busy) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::SAVE_CARD, path)) return;
  SaveCard(session, path);
}

// Repeats the checks of OnSaveCard, since it can be called without the dialog. The plan comes
// first, so a bad directory is refused before there is a file target.
bool SaveCard(CCardSession& session, const std::string& path) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  CardCopyPlan plan;
  if (!MakeSourcePlan(session, plan)) return false;
  CCardFileTarget target(session.Files(), path);
  // CopyFromCard has already told the user about a failed read, so no second message follows.
  if (!CopyFromCard(session, plan, {&target}, nullptr)) return false;
  switch (target.m_Result) {
    case CopyResult::MATCHED:
      session.Log().LogMessage("card saved to %s", path.c_str());
      session.ShowMessage(CARD_SAVED_TEXT, MsgKind::INFORMATION);
      return true;
    case CopyResult::ABORTED: session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION); return false;
    default:
      // True means the user has been given the message for this error, so the general one below is
      // left out.
      if (ShowRefusedOrFull(session, path, target.m_Error)) return false;
      session.ShowFormatted(CANT_WRITE_CARD_FILE_TEXT, MsgKind::ERROR, path.c_str(), std::strerror(target.m_Error));
      return false;
  }
}

// ---- restore ----

void OnRestoreCard(CCardSession& session) {
  if (!session.m_Disk.m_Open || session.m_Busy) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::RESTORE_CARD, path)) return;
  RestoreCard(session, path);
}

namespace {
bool OpenCardFile(CCardSession& session, CCardFileSource& source, const std::string& path) {
  switch (source.Open(path)) {
    case CardFileOpen::OK: return true;
    case CardFileOpen::CANT_OPEN: ShowFileMessage(session, ERROR_OPENING_FILE_TEXT, path); break;
    case CardFileOpen::FOREIGN: ShowFileMessage(session, NOT_CARD_FILE_TEXT, path); break;
    case CardFileOpen::UNKNOWN_VERSION: ShowFileMessage(session, NEWER_CARD_FILE_TEXT, path); break;
    case CardFileOpen::DAMAGED: ShowFileMessage(session, DAMAGED_CARD_FILE_TEXT, path); break;
  }
  return false;
}

// Every part read once before the card is touched, under the progress display.
bool CheckWholeFile(CCardSession& session, CCardFileSource& source, const std::string& path) {
  const std::uint64_t size = source.GetFileSize();
  const std::uint32_t scale = 1000;
  session.BeginOperation(scale);
  bool stopped = false;
  bool sound = source.CheckParts(
      [&](std::uint64_t done) {
        // Progress runs in thousandths of the file, computed in 64 bits, so that a file over 4 GiB
        // fits the 32-bit position: 1 of 4 GB done gives 250. An empty file divides by 1.
        session.SetProgress(static_cast<std::uint32_t>(done * scale / (size ? size : 1)));
        return session.PumpMessages();
      },
      stopped);
  session.EndOperation();
  if (sound) return true;
  // Asked first because a stop also makes the check return false, and the file must not be called
  // damaged for it.
  if (stopped) {
    session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  } else {
    ShowFileMessage(session, source.IsDamaged() ? DAMAGED_CARD_FILE_TEXT : CANT_READ_CARD_FILE_TEXT, path);
  }
  return false;
}

// The card as the file left it: its directory, thumbnails and clock preview.
void ReloadCard(CCardSession& session) {
  session.m_Interrupted = {};  // the card now holds the file's clips
  if (!session.m_Disk.ReadFAT()) session.ReportCardFailure();
  // Done even when the directory could not be read, so that the views follow what the disk object
  // now holds.
  FillClipList(session);
  session.Host().UpdateControls();
}
}  // namespace

// Nothing is written to the card until the file has opened, its clips fit, the user has agreed and
// the whole file has been read once. Keep that order: the copy overwrites the card, so a file
// found damaged halfway would cost the old contents too.
bool RestoreCard(CCardSession& session, const std::string& path) {
  // An unformatted card takes a card file as well: its directory comes from the file.
  if (!session.m_Disk.m_Open || session.m_Busy) return false;
  // A directory saved before a recovery goes back alone: that undoes the recovery.
  if (IsDirectoryBackupFile(session.Files(), path)) return RestoreDirectoryBackup(session, path);
  CCardFileSource source(session.Files());
  if (!OpenCardFile(session, source, path)) return false;
  // The card's own device is lent as a plain pointer and nothing is handed over, so the session
  // keeps it for the reload afterwards.
  CDeviceTarget target(CardName(session), nullptr, session.m_Disk.GetDevice());
  // Set by hand because the size is compared, and named in the message, before the target's thread
  // has begun.
  target.m_TotalClusters = session.m_Disk.m_TotalClusters;
  if (target.m_TotalClusters < source.Plan().needClusters) {
    target.m_Result = CopyResult::TOO_SMALL;
    session.ShowMessageText(TOO_SMALL_TEXT, CopyResultText(session.Texts(), target, source.Plan()), MsgKind::ERROR);
    return false;
  }
  if (session.ShowFormatted(RESTORE_QUESTION_TEXT, MsgKind::QUESTION_DEFAULT_NO, path.c_str()) !=
      ID_YES) {
    return false;
  }
  if (!CheckWholeFile(session, source, path)) return false;
  bool read = RunCardCopy(session, source, {&target}, nullptr);
  // Runs whatever the outcome, since a stopped or failed copy may also have changed the card and
  // the directory in memory would no longer match it.
  ReloadCard(session);
  // Asked before the target's result: a failed source leaves the target aborted, which would hide
  // the real cause.
  if (!read) {
    ShowFileMessage(session, source.IsDamaged() ? DAMAGED_CARD_FILE_TEXT : CANT_READ_CARD_FILE_TEXT, path);
    return false;
  }
  if (target.m_Result == CopyResult::MATCHED) {
    session.ShowMessage(WRITE_COMPLETED_TEXT, MsgKind::INFORMATION);
    return true;
  }
  if (target.m_Result == CopyResult::ABORTED) {
    session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  } else {
    session.ShowMessageText(COPY_WRITE_FAILED_TEXT, CopyResultText(session.Texts(), target, source.Plan()), MsgKind::ERROR);
  }
  return false;
}

// ---- card to cards ----

std::vector<CopyResult> CopyCardTo(CCardSession& session, std::vector<CopyTargetRequest>& requests, ICopyObserver* observer) {
  // Stays empty when nothing was tried: card not ready, session busy, no requests, a bad directory
  // or a refused question. Otherwise it holds one result per request, in the same order.
  std::vector<CopyResult> results;
  if (!session.IsCardReady() || session.m_Busy || requests.empty()) return results;
  CardCopyPlan plan;
  if (!MakeSourcePlan(session, plan)) return results;
  std::string names;
  for (const CopyTargetRequest& request : requests) names += (names.empty() ? "" : ", ") + request.name;
  if (session.ShowFormatted(COPY_QUESTION_TEXT, MsgKind::QUESTION_DEFAULT_NO, names.c_str()) !=
      ID_YES) {
    return results;
  }
  // Owns the targets while the two lists below point to them. Growing this vector moves the
  // pointers, not the targets, so those addresses stay good.
  std::vector<std::unique_ptr<CDeviceTarget>> owned;
  std::vector<CCopyTarget*> running;
  std::vector<CCopyTarget*> all;
  for (CopyTargetRequest& request : requests) {
    // Noted before the move on the next line empties request.device.
    bool opened = request.device != nullptr;
    owned.push_back(std::make_unique<CDeviceTarget>(request.name, std::move(request.device)));
    all.push_back(owned.back().get());
    if (opened) {
      running.push_back(owned.back().get());
    } else {
      // A card that could not be opened gets no thread but keeps its place in the results and the
      // summary.
      owned.back()->m_Result = request.refused;
    }
  }
  // With no card opened the source is not read at all, and the summary is still shown.
  bool read = running.empty() || CopyFromCard(session, plan, running, observer);
  std::string lines;
  bool allMatched = read;
  for (CCopyTarget* target : all) {
    results.push_back(target->m_Result);
    allMatched = allMatched && target->m_Result == CopyResult::MATCHED;
    lines += (lines.empty() ? "" : "\n") + CopyResultText(session.Texts(), *target, plan);
  }
  session.ShowFormatted(COPY_SUMMARY_TEXT, allMatched ? MsgKind::INFORMATION : MsgKind::ERROR, lines.c_str());
  return results;
}

// Takes drive numbers counted from 0: for 2 the name is "CARD3" and physical drive 3 is opened.
std::vector<CopyResult> CopyCardToDrives(CCardSession& session, const std::vector<int>& drives) {
  IDriveAccess* access = session.m_Disk.GetDriveAccess();
  std::vector<CopyTargetRequest> targets;
  for (int n : drives) {
    CopyTargetRequest request;
    request.name = "CARD" + std::to_string(n + 1);
    int opened = access ? access->OpenDrive(n + 1, request.device) : OPEN_NO_CARD;
    // Only a card in use gets its own reason; other failures keep the request's default one.
    if (opened == OPEN_IN_USE) request.refused = CopyResult::IN_USE;
    // CopyCardTo takes a device that is present as an opened card, so nothing may remain after a
    // failed open.
    if (opened != OPEN_OK) request.device.reset();
    targets.push_back(std::move(request));
  }
  return CopyCardTo(session, targets);
}
