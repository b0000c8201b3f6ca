/*
 * Fills the card's clock area from rendered pictures or from a file, copies it back to a file and
 * shows one of its records. The long loops walk the record numbers from 0, split each into hour,
 * minute and second, and move one record at a time. CreateClock picks a record source and hands it
 * to WriteClockRecords, while the two file copies run their own loops. Each loop polls
 * PumpMessages for an abort, and a failed card transfer requests that same abort. The writing
 * paths flush the card before they count as done.
 */
#include "ops/ClockTransfer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/CardLayout.h"
#include "codec/ClockDecoder.h"
#include "ops/ClockRecordSource.h"
#include "ops/OutputFiles.h"
#include "video/CDataFile.h"

namespace {
constexpr int PREVIEW_HOUR = 0, PREVIEW_MINUTE = 15, PREVIEW_SECOND = 37;

void ShowFileMessage(CCardSession& session, int textId, const std::string& path) {
  session.ShowFormatted(textId, MsgKind::ERROR, path.c_str());
}

// The platform's own text for a failed read or write of the clock file.
void ShowFileError(CCardSession& session, const CFileException& error, const std::string& path, bool writing) {
  // A true result means the user has been told, so the general text is left out; a failed read
  // goes straight to it.
  if (writing && ShowRefusedOrFull(session, path, error.GetOsError())) return;
  session.ShowMessageText(0, path + ":\n\n" + std::strerror(error.GetOsError()), MsgKind::ERROR);
}

// Takes k from 0 to 43199, which gives hours 0 to 11. Record 937 becomes 0:15:37, since 937 / 60
// is 15 with 37 left over; that is the record ShowClockPreview reads.
void SplitRecordNumber(int k, int& hour, int& minute, int& second) {
  hour = k / 3600;
  minute = k / 60 % 60;
  second = k % 60;
}

CPicture MakeClockPreview() {
  CPicture preview;
  preview.Create(CLOCK_PREVIEW_WIDTH, CLOCK_PREVIEW_HEIGHT);
  return preview;
}

// The source's preview is valid only until its next Next call, so it is copied into the caller's
// box, and the window is given the box.
void ShowPreviewPicture(CCardSession& session, CPicture& box, const CPicture& quarter) {
  box.Blit(quarter, 0, 0, CLOCK_PREVIEW_WIDTH, CLOCK_PREVIEW_HEIGHT, 0, 0, BlitMode::COPY);
  session.Host().ShowClockPreview(&box);
}

// Preview-only mode: one record of the local time at the start, repeated for every second.
class CPreviewOnlySource : public IClockRecordSource {
public:
  explicit CPreviewOnlySource(const ClockRun& run) : m_Record(CLOCK_RECORD_BYTES), m_Preview(MakeClockPreview()) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The card holds twelve hours, so 15:20:10 is drawn as 3:20:10: the hour hand gets 12010
    // seconds, the minute hand 1210 and the second hand 10.
    int hour = local.tm_hour % 12, minute = local.tm_min, second = local.tm_sec;
    CClockRenderer renderer;
    renderer.Prepare(*run.hourHand, *run.minuteHand, *run.secondHand, run.centreX, run.centreY, run.options);
    const CPicture& composite = renderer.RenderSecond(3600 * hour + 60 * minute + second, 60 * minute + second, second);
    CClockRecordMaker maker;
    maker.Make(composite, m_Record.data(), &m_Preview);
  }
  // This source has no last record; the count in WriteClockRecords ends the run. With nothing made
  // ahead, Stop has nothing to do.
  bool Next(const std::uint8_t*& record, const CPicture*& preview) override {
    record = m_Record.data();
    preview = m_First ? &m_Preview : nullptr;  // the picture counts as made after the first record
    m_First = false;
    return true;
  }
  void Stop() override {}

private:
  std::vector<std::uint8_t> m_Record;
  CPicture m_Preview;
  bool m_First = true;
};

// The run points at the pictures inside inputs, so inputs must outlive the returned source. A
// thread count of 0 is passed on and means one worker per core.
std::unique_ptr<IClockRecordSource> MakeSource(const ClockInputs& inputs) {
  ClockRun run = MakeClockRun(inputs);
  if (inputs.previewOnly) return std::make_unique<CPreviewOnlySource>(run);
  if (inputs.threads == 1) return std::make_unique<CSerialClockSource>(run, CLOCK_RECORD_COUNT);
  return std::make_unique<CThreadedClockSource>(run, CLOCK_RECORD_COUNT, inputs.threads);
}

void EndAborted(CCardSession& session) {
  session.EndProgress();
  session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  session.Host().UpdateControls();
}
}  // namespace

ClockRun MakeClockRun(const ClockInputs& inputs) {
  ClockRun run;
  run.hourHand = &inputs.pictures[HOUR_PICTURE];
  run.minuteHand = &inputs.pictures[MINUTE_PICTURE];
  run.secondHand = &inputs.pictures[SECOND_PICTURE];
  run.centreX = inputs.centreX;
  run.centreY = inputs.centreY;
  run.options = inputs.options;
  return run;
}

bool WriteClockRecords(CCardSession& session, IClockRecordSource& source) {
  CPicture previewBox = MakeClockPreview();
  for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
    const std::uint8_t* record = nullptr;
    const CPicture* preview = nullptr;
    if (!source.Next(record, preview)) break;
    int hour, minute, second;
    SplitRecordNumber(k, hour, minute, second);
    // A failed write does not leave the loop here: it relies on the requested abort being seen by
    // the PumpMessages check below, so that it shares the stop, flush and message of a user's
    // abort.
    if (!session.m_Disk.WriteClockRecord(hour, minute, second, record)) {
      session.ReportCardFailure();
      session.RequestAbort();
    }
    session.SetProgress(static_cast<std::uint32_t>(k));
    if (session.PumpMessages()) {
      // Stopping comes first, so that no worker goes on rendering while the flush runs and the
      // message box waits for an answer.
      source.Stop();
      if (!session.m_Disk.Flush()) session.ReportCardFailure();  // what was written stays on the card
      EndAborted(session);
      return false;
    }
    if (preview != nullptr) ShowPreviewPicture(session, previewBox, *preview);
  }
  // Nothing is reported as done before the card holds it.
  if (!session.m_Disk.Flush()) {
    session.ReportCardFailure();
    EndAborted(session);
    return false;
  }
  session.EndOperation();
  // Reads the record back from the card, so the final picture shows what was stored and not what
  // was rendered.
  ShowClockPreview(session);
  return true;
}

void CreateClock(CCardSession& session, ClockInputs& inputs) {
  if (!session.IsCardReady() || session.m_Busy) return;
  if (session.ShowMessage(WRITE_CLOCK_QUESTION_TEXT, MsgKind::QUESTION) != ID_YES) return;
  // Taken after the question, so the time the user needs to answer is not counted.
  auto start = std::chrono::steady_clock::now();
  session.BeginOperation(CLOCK_RECORD_COUNT, CLOCK_RECORD_SIZE);
  std::unique_ptr<IClockRecordSource> source = MakeSource(inputs);
  // On false the failure or abort has already been told, so the closing message is skipped.
  if (!WriteClockRecords(session, *source)) return;
  // Minutes of work end in a word, as every other operation does.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  // 754 seconds are told as 12 minutes and 34 seconds.
  session.ShowFormatted(CLOCK_CREATED_TEXT, MsgKind::INFORMATION, static_cast<int>(seconds / 60),
                        static_cast<int>(seconds % 60));
}

void OnWriteClockFromFile(CCardSession& session) {
  if (!session.IsCardReady() || session.m_Busy) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::WRITE_CLOCK, path)) return;
  WriteClockFile(session, path, true);
}

bool WriteClockFile(CCardSession& session, const std::string& path, bool confirm) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  CDataFile file(session.Files());
  if (!file.OpenFile(path, false)) {
    ShowFileMessage(session, ERROR_OPENING_FILE_TEXT, path);
    return false;
  }
  // The file has no header, so its length is the one thing checked: 43200 records of 20480 bytes.
  // This comes before the question and before the first write, so a file of another size leaves
  // the card untouched.
  if (file.GetLength() != CLOCK_FILE_SIZE) {
    ShowFileMessage(session, INVALID_FILE_FORMAT_TEXT, path);
    return false;
  }
  if (confirm && session.ShowMessage(WRITE_CLOCK_QUESTION_TEXT, MsgKind::QUESTION) != ID_YES) return false;

  // Progress here counts finished records, 1 to 43200, where WriteClockRecords reports 0 to 43199;
  // hence the range is one larger.
  session.BeginOperation(CLOCK_RECORD_COUNT + 1, CLOCK_RECORD_SIZE);
  std::vector<std::uint8_t> buffer(CLOCK_RECORD_SIZE);
  try {
    for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
      int hour, minute, second;
      SplitRecordNumber(k, hour, minute, second);
      file.ReadExact(buffer.data(), buffer.size());
      if (!session.m_Disk.WriteClockRecord(hour, minute, second, buffer.data())) {
        session.ReportCardFailure();
        session.RequestAbort();
        break;
      }
      if (session.PumpMessages()) break;
      session.SetProgress(static_cast<std::uint32_t>(k + 1));
    }
  } catch (const CFileException& error) {
    file.Close();
    // The records copied before the read failed have already replaced the old ones, so they are
    // still flushed to the card.
    if (!session.m_Disk.Flush()) session.ReportCardFailure();
    session.EndOperation();
    ShowFileError(session, error, path, false);
    return false;
  }
  file.Close();
  // A failed flush is turned into an abort, so the m_Abort test below returns false and the file's
  // clock is not reported as written.
  if (!session.m_Disk.Flush()) {
    session.ReportCardFailure();
    session.RequestAbort();
  }
  session.EndOperation();
  // Read after EndOperation, which therefore must not clear m_Abort.
  if (session.m_Abort) {
    session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
    return false;
  }
  ShowClockPreview(session);
  return true;
}

void OnReadClockToFile(CCardSession& session) {
  if (!session.IsCardReady() || session.m_Busy) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::READ_CLOCK, path)) return;
  CDataFile file(session.Files());
  if (!file.OpenFile(path, true)) {
    // errno must be read directly after the failed open, before another call can change it.
    if (!ShowRefusedOrFull(session, path, errno)) ShowFileMessage(session, ERROR_OPENING_FILE_TEXT, path);
    return;
  }
  session.BeginOperation(CLOCK_RECORD_COUNT + 1, CLOCK_RECORD_SIZE);
  std::vector<std::uint8_t> buffer(CLOCK_RECORD_SIZE);
  try {
    for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
      int hour, minute, second;
      SplitRecordNumber(k, hour, minute, second);
      if (!session.m_Disk.ReadClockRecord(hour, minute, second, buffer.data())) {
        session.ReportCardFailure();
        session.RequestAbort();
        break;
      }
      // Polled on both sides of the file write, so an abort during the card read skips the write,
      // and one during the write is seen before the next read.
      if (session.PumpMessages()) break;
      file.Write(buffer.data(), buffer.size());
      if (session.PumpMessages()) break;
      session.SetProgress(static_cast<std::uint32_t>(k + 1));
    }
    // A full disk may only show at the flush; that is a failed write too.
    if (!session.m_Abort && !file.Commit()) throw CFileException(errno, "write failed: " + path);
  } catch (const CFileException& error) {
    file.Close();
    session.EndOperation();
    ShowFileError(session, error, path, true);
    return;
  }
  file.Close();
  session.EndOperation();
  if (session.m_Abort) session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
}

void ShowClockPreview(CCardSession& session) {
  CPicture preview = MakeClockPreview();
  // Black stays in place when no card is ready or the read fails, and it is still shown, replacing
  // the picture of an earlier card.
  preview.Fill(0, 0, 0, 0, 0);
  if (session.IsCardReady()) {
    std::vector<std::uint8_t> buffer(CLOCK_RECORD_SIZE);
    if (session.m_Disk.ReadClockRecord(PREVIEW_HOUR, PREVIEW_MINUTE, PREVIEW_SECOND, buffer.data())) {
      CPicture picture;
      // The record is decoded at full size, then halved twice: 720 x 576 to 360 x 288 to 180 x
      // 144.
      picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
      DecodeClockPicture(picture, buffer.data(), MAX_CHUNKS);
      while (picture.GetWidth() > CLOCK_PREVIEW_WIDTH) picture.Halve();
      preview.Blit(picture, 0, 0, CLOCK_PREVIEW_WIDTH, CLOCK_PREVIEW_HEIGHT, 0, 0, BlitMode::COPY);
    } else {
      session.ReportCardFailure();
    }
  }
  session.Host().ShowClockPreview(&preview);
}
