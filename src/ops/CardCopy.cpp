#include "ops/CardCopy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/Texts.h"
#include "ops/CardDiscovery.h"
#include "ops/ChunkQueue.h"
#include "ops/DirectoryBackupFile.h"
#include "ops/OutputFiles.h"
#include "ops/ReadBack.h"
#include "ops/SlotViews.h"

namespace {
constexpr int READ_ERROR_TEXT = 10015;
constexpr int OPERATION_ABORTED_TEXT = 10038;
constexpr int WRITE_COMPLETED_TEXT = 10039;
constexpr int ERROR_OPENING_FILE_TEXT = 10060;
constexpr int NOT_CARD_FILE_TEXT = 10180;
constexpr int DAMAGED_FILE_TEXT = 10181;
constexpr int NEWER_FILE_TEXT = 10182;
constexpr int TOO_SMALL_TEXT = 10183;
constexpr int RESTORE_QUESTION = 10184;
constexpr int COPY_QUESTION = 10185;
constexpr int VERIFIED_TEXT = 10186;
constexpr int MISMATCH_TEXT = 10187;
constexpr int WRITE_FAILED_TEXT = 10188;
constexpr int READ_BACK_FAILED_TEXT = 10189;
constexpr int OPEN_FAILED_TEXT = 10190;
constexpr int IN_USE_TEXT = 10228;
constexpr int SAME_CARD_TEXT = 10191;
constexpr int TARGET_ABORTED_TEXT = 10192;
constexpr int OUTSIDE_CARD_TEXT = 10193;
constexpr int OVERLAP_TEXT = 10194;
constexpr int CANT_WRITE_FILE_TEXT = 10196;
constexpr int CANT_READ_FILE_TEXT = 10197;
constexpr int COPY_SUMMARY_TEXT = 10198;
constexpr int SAVED_TEXT = 10199;
constexpr std::size_t QUEUE_CHUNKS = 8;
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
  bool WaitFor(int wanted, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, wait, [&] { return count >= wanted; });
  }
};

void RunTarget(CCopyTarget& target, const CardCopyPlan& plan, CChunkQueue& queue, int index,
               const std::atomic<bool>& abort, CFinished& finished) {
  bool alive = target.Begin(plan);
  while (alive) {
    std::shared_ptr<const CopyChunk> chunk = queue.Take(index);
    if (!chunk) break;
    alive = target.Put(*chunk);
  }
  queue.Leave(index);
  if (alive) {
    if (abort) {
      target.m_Result = CopyResult::ABORTED;
    } else {
      target.Finish(plan, abort);
    }
  }
  finished.Add();
}

std::uint32_t AverageDone(const std::vector<CCopyTarget*>& targets, std::uint32_t total) {
  std::uint64_t sum = 0;
  for (const CCopyTarget* target : targets) {
    // A target that has ended counts as complete, whatever its outcome.
    sum += target->m_Result == CopyResult::PENDING ? target->m_Done.load() : total;
  }
  return targets.empty() ? 0 : static_cast<std::uint32_t>(sum / targets.size());
}

std::string CardName(CCardSession& session) {
  if (session.m_SelectedCard >= 0 && session.m_SelectedCard < static_cast<int>(session.m_CardList.size())) {
    return "CARD" + std::to_string(session.m_CardList[static_cast<std::size_t>(session.m_SelectedCard)].drive + 1);
  }
  return "CARD";
}

void ShowFileMessage(int textId, const std::string& path, MsgKind kind = MsgKind::ERROR) {
  ShowMessageText(textId, FormatText(textId, path.c_str()), kind);
}

// The card is read through its device on the calling thread; a failure there is the card's read error.
bool CopyFromCard(CCardSession& session, const CardCopyPlan& plan, const std::vector<CCopyTarget*>& targets,
                  ICopyObserver* observer) {
  CCardDiskSource source(*session.m_Disk.GetDevice(), plan);
  bool read = RunCardCopy(session, source, targets, observer);
  if (!read) ShowMessage(READ_ERROR_TEXT, MsgKind::ERROR);
  return read;
}
}  // namespace

bool RunCardCopy(CCardSession& session, ICardSource& source, const std::vector<CCopyTarget*>& targets,
                 ICopyObserver* observer) {
  const CardCopyPlan& plan = source.Plan();
  const std::uint32_t total = 2 * CopyUnits(plan);
  CChunkQueue queue(static_cast<int>(targets.size()), QUEUE_CHUNKS);
  std::atomic<bool> abort{false};
  CFinished finished;
  session.BeginProgress(total);
  session.Host().UpdateControls();
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    threads.emplace_back(RunTarget, std::ref(*targets[i]), std::cref(plan), std::ref(queue), static_cast<int>(i),
                         std::cref(abort), std::ref(finished));
  }
  auto shown = std::chrono::steady_clock::now();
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
    if (!source.Next(*chunk)) break;
    // Hashed once, here, for every target (while they write the chunks before it); their read-back
    // checks compare with it.
    if (chunk->kind != ChunkKind::CLOCK_RECORDS) {
      chunk->hash = HashBytes(chunk->bytes.data(), static_cast<std::size_t>(chunk->count) * chunk->UnitSize());
    }
    while (!queue.TryPublish(chunk, TICK) && !stopped) stopped = tick();
    if (!stopped) stopped = tick();
  }
  bool sourceFailed = source.Failed();
  if (stopped || sourceFailed) {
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
    if (target->m_Result == CopyResult::PENDING) target->m_Result = CopyResult::ABORTED;
  }
  session.SetProgress(total);
  if (observer) observer->ShowTargets(targets, total, true);
  session.EndProgress();
  session.Host().UpdateControls();
  return !sourceFailed;
}

bool MakeSourcePlan(CCardSession& session, CardCopyPlan& plan) {
  const CDisk& disk = session.m_Disk;
  int badSlot = -1, otherSlot = -1;
  switch (MakeCopyPlan(disk.m_Slots, disk.m_TotalClusters, plan, badSlot, otherSlot)) {
    case PlanProblem::NONE: return true;
    case PlanProblem::OUTSIDE_CARD:
      ShowMessageText(OUTSIDE_CARD_TEXT, FormatText(OUTSIDE_CARD_TEXT, badSlot), MsgKind::ERROR);
      return false;
    case PlanProblem::OVERLAP:
      ShowMessageText(OVERLAP_TEXT, FormatText(OVERLAP_TEXT, badSlot, otherSlot), MsgKind::ERROR);
      return false;
  }
  return false;
}

std::string CopyResultText(const CCopyTarget& target, const CardCopyPlan& plan) {
  const char* name = target.Name().c_str();
  switch (target.m_Result) {
    case CopyResult::MATCHED: return FormatText(VERIFIED_TEXT, name);
    case CopyResult::OPEN_FAILED: return FormatText(OPEN_FAILED_TEXT, name);
    case CopyResult::IN_USE: return FormatText(IN_USE_TEXT, name);
    case CopyResult::SAME_AS_SOURCE: return FormatText(SAME_CARD_TEXT, name);
    case CopyResult::TOO_SMALL: {
      std::int64_t missing = plan.needClusters - target.m_TotalClusters;
      if (missing < 1) missing = 1;  // a card without a data area misses at least the room for a directory
      return FormatText(TOO_SMALL_TEXT, name, static_cast<int>(plan.needClusters),
                        static_cast<int>(target.m_TotalClusters), static_cast<int>(missing),
                        FormatTime(static_cast<int>(missing)).c_str());
    }
    case CopyResult::WRITE_FAILED:
    case CopyResult::FILE_FAILED: return FormatText(WRITE_FAILED_TEXT, name, std::strerror(target.m_Error));
    case CopyResult::READ_FAILED: return FormatText(READ_BACK_FAILED_TEXT, name);
    case CopyResult::MISMATCH: return FormatText(MISMATCH_TEXT, name);
    case CopyResult::PENDING:
    case CopyResult::ABORTED: return FormatText(TARGET_ABORTED_TEXT, name);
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

bool SaveCard(CCardSession& session, const std::string& path) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  CardCopyPlan plan;
  if (!MakeSourcePlan(session, plan)) return false;
  CCardFileTarget target(path);
  if (!CopyFromCard(session, plan, {&target}, nullptr)) return false;
  switch (target.m_Result) {
    case CopyResult::MATCHED:
      LogMessage("card saved to %s", path.c_str());
      ShowMessage(SAVED_TEXT, MsgKind::INFORMATION);
      return true;
    case CopyResult::ABORTED: ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION); return false;
    default:
      if (ShowRefusedOrFull(path, target.m_Error)) return false;
      ShowMessageText(CANT_WRITE_FILE_TEXT,
                      FormatText(CANT_WRITE_FILE_TEXT, path.c_str(), std::strerror(target.m_Error)), MsgKind::ERROR);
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
bool OpenCardFile(CCardFileSource& source, const std::string& path) {
  switch (source.Open(path)) {
    case CardFileOpen::OK: return true;
    case CardFileOpen::CANT_OPEN: ShowFileMessage(ERROR_OPENING_FILE_TEXT, path); break;
    case CardFileOpen::FOREIGN: ShowFileMessage(NOT_CARD_FILE_TEXT, path); break;
    case CardFileOpen::UNKNOWN_VERSION: ShowFileMessage(NEWER_FILE_TEXT, path); break;
    case CardFileOpen::DAMAGED: ShowFileMessage(DAMAGED_FILE_TEXT, path); break;
  }
  return false;
}

// Every part read once before the card is touched, under the progress display.
bool CheckWholeFile(CCardSession& session, CCardFileSource& source, const std::string& path) {
  const std::uint64_t size = source.GetFileSize();
  const std::uint32_t scale = 1000;
  session.BeginProgress(scale);
  session.Host().UpdateControls();
  bool stopped = false;
  bool sound = source.CheckParts(
      [&](std::uint64_t done) {
        session.SetProgress(static_cast<std::uint32_t>(done * scale / (size ? size : 1)));
        return session.PumpMessages();
      },
      stopped);
  session.EndProgress();
  session.Host().UpdateControls();
  if (sound) return true;
  if (stopped) {
    ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  } else {
    ShowFileMessage(source.IsDamaged() ? DAMAGED_FILE_TEXT : CANT_READ_FILE_TEXT, path);
  }
  return false;
}

// The card as the file left it: its directory, thumbnails and clock preview.
void ReloadCard(CCardSession& session) {
  session.m_Interrupted = {};  // the card now holds the file's clips
  session.m_Disk.ReadFAT();
  FillClipList(session);
  session.Host().UpdateControls();
}
}  // namespace

bool RestoreCard(CCardSession& session, const std::string& path) {
  // An unformatted card takes a card file as well: its directory comes from the file.
  if (!session.m_Disk.m_Open || session.m_Busy) return false;
  // A directory saved before a recovery goes back alone: that undoes the recovery.
  if (IsDirectoryBackupFile(path)) return RestoreDirectoryBackup(session, path);
  CCardFileSource source;
  if (!OpenCardFile(source, path)) return false;
  CDeviceTarget target(CardName(session), nullptr, session.m_Disk.GetDevice());
  target.m_TotalClusters = session.m_Disk.m_TotalClusters;
  if (target.m_TotalClusters < source.Plan().needClusters) {
    target.m_Result = CopyResult::TOO_SMALL;
    ShowMessageText(TOO_SMALL_TEXT, CopyResultText(target, source.Plan()), MsgKind::ERROR);
    return false;
  }
  if (ShowMessageText(RESTORE_QUESTION, FormatText(RESTORE_QUESTION, path.c_str()), MsgKind::QUESTION_DEFAULT_NO) !=
      ID_YES) {
    return false;
  }
  if (!CheckWholeFile(session, source, path)) return false;
  bool read = RunCardCopy(session, source, {&target}, nullptr);
  ReloadCard(session);
  if (!read) {
    ShowFileMessage(source.IsDamaged() ? DAMAGED_FILE_TEXT : CANT_READ_FILE_TEXT, path);
    return false;
  }
  if (target.m_Result == CopyResult::MATCHED) {
    ShowMessage(WRITE_COMPLETED_TEXT, MsgKind::INFORMATION);
    return true;
  }
  if (target.m_Result == CopyResult::ABORTED) {
    ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  } else {
    ShowMessageText(WRITE_FAILED_TEXT, CopyResultText(target, source.Plan()), MsgKind::ERROR);
  }
  return false;
}

// ---- card to cards ----

std::vector<CopyResult> CopyCardTo(CCardSession& session, std::vector<CopyTargetRequest>& requests, ICopyObserver* observer) {
  std::vector<CopyResult> results;
  if (!session.IsCardReady() || session.m_Busy || requests.empty()) return results;
  CardCopyPlan plan;
  if (!MakeSourcePlan(session, plan)) return results;
  std::string names;
  for (const CopyTargetRequest& request : requests) names += (names.empty() ? "" : ", ") + request.name;
  if (ShowMessageText(COPY_QUESTION, FormatText(COPY_QUESTION, names.c_str()), MsgKind::QUESTION_DEFAULT_NO) !=
      ID_YES) {
    return results;
  }
  std::vector<std::unique_ptr<CDeviceTarget>> owned;
  std::vector<CCopyTarget*> running;
  std::vector<CCopyTarget*> all;
  for (CopyTargetRequest& request : requests) {
    bool opened = request.device != nullptr;
    owned.push_back(std::make_unique<CDeviceTarget>(request.name, std::move(request.device)));
    all.push_back(owned.back().get());
    if (opened) {
      running.push_back(owned.back().get());
    } else {
      owned.back()->m_Result = request.refused;
    }
  }
  bool read = running.empty() || CopyFromCard(session, plan, running, observer);
  std::string lines;
  bool allMatched = read;
  for (CCopyTarget* target : all) {
    results.push_back(target->m_Result);
    allMatched = allMatched && target->m_Result == CopyResult::MATCHED;
    lines += (lines.empty() ? "" : "\n") + CopyResultText(*target, plan);
  }
  ShowMessageText(COPY_SUMMARY_TEXT, FormatText(COPY_SUMMARY_TEXT, lines.c_str()),
                  allMatched ? MsgKind::INFORMATION : MsgKind::ERROR);
  return results;
}

std::vector<CopyResult> CopyCardToDrives(CCardSession& session, const std::vector<int>& drives) {
  IDriveAccess* access = session.m_Disk.GetDriveAccess();
  std::vector<CopyTargetRequest> targets;
  for (int n : drives) {
    CopyTargetRequest request;
    request.name = "CARD" + std::to_string(n + 1);
    int opened = access ? access->OpenDrive(n + 1, request.device) : OPEN_NO_CARD;
    if (opened == OPEN_IN_USE) request.refused = CopyResult::IN_USE;
    if (opened != OPEN_OK) request.device.reset();
    targets.push_back(std::move(request));
  }
  return CopyCardTo(session, targets);
}
