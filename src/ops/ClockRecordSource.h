class CCardSession;

// Where "Create clock" takes its records from: the records of a run in clock order, each rendered,
// encoded and 0xFF-filled, with the quarter-size preview of every eighth one. The serial source is the
// plain loop, one record after another; the threaded one renders and encodes ahead on worker threads
// and gives the very same bytes. Internal to the clock commands and their tests.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "clock/CClockRenderer.h"
#include "clock/CPicture.h"
#include "codec/CClockEncoder.h"

// The hands, centre and options of a run (pictures not owned; they outlive the source).
struct ClockRun {
  const CPicture* hourHand = nullptr;
  const CPicture* minuteHand = nullptr;
  const CPicture* secondHand = nullptr;
  int centreX = 0;
  int centreY = 0;
  ClockOptions options;
};

// Record k gets a preview after the 1st, 9th, 17th ... record.
inline bool HasClockPreview(int record) { return record % 8 == 0; }

// Renders, encodes and 0xFF-fills one record; makes the 180 x 144 preview when preview is not null.
// Allocates nothing: the scratch pictures are the caller's.
class CClockRecordMaker {
public:
  CClockRecordMaker();
  void Make(const CPicture& composite, std::uint8_t* record, CPicture* preview);
  // The same for a composite that is clear outside drawnRows (CClockRenderer::GetDrawnSpans).
  void Make(const CPicture& composite, const std::vector<ClockSpan>& drawnRows, std::uint8_t* record,
            CPicture* preview);

private:
  void FinishRecord(const CPicture& composite, int chunks, std::uint8_t* record, CPicture* preview,
                    const std::vector<ClockSpan>* drawnRows);

  CClockEncoder m_Encoder;
  CPicture m_Half;  // 360 x 288
  std::vector<ClockSpan> m_HalfSpans;  // per row of m_Half: outside, it is clear
};

class IClockRecordSource {
public:
  virtual ~IClockRecordSource() = default;
  // The next record in clock order (20480 bytes) and its preview (null when it has none); both stay
  // valid until the next call. False after the last record or once stopped.
  virtual bool Next(const std::uint8_t*& record, const CPicture*& preview) = 0;
  // Stops any work ahead promptly (abort).
  virtual void Stop() = 0;
};

// The reference: one renderer, RenderSecond for every record in turn, on the calling thread.
class CSerialClockSource : public IClockRecordSource {
public:
  CSerialClockSource(const ClockRun& run, int count);
  bool Next(const std::uint8_t*& record, const CPicture*& preview) override;
  void Stop() override { m_Next = m_Count; }

private:
  CClockRenderer m_Renderer;
  CClockRecordMaker m_Maker;
  std::vector<std::uint8_t> m_Record;
  CPicture m_Preview;
  int m_Count;
  int m_Next = 0;
};

// Records 0 .. count - 1 made by workers, each on its own blocks of consecutive records, delivered in
// clock order through a bounded ring of blocks. threads 0: one worker per core; never more than that.
// Final: its destructor stops the workers through Stop(), which no subclass may replace.
class CThreadedClockSource final : public IClockRecordSource {
public:
  CThreadedClockSource(const ClockRun& run, int count, int threads = 0, int blockRecords = 30);
  ~CThreadedClockSource() override;
  int GetWorkerCount() const { return static_cast<int>(m_Workers.size()); }
  bool Next(const std::uint8_t*& record, const CPicture*& preview) override;
  void Stop() override;

private:
  struct Block;
  void Work();
  bool MakeBlock(CClockRenderer& renderer, CClockRecordMaker& maker, Block& block, int index);

  ClockRun m_Run;
  int m_Count;
  int m_BlockRecords;
  int m_BlockCount;
  // For every record, the hour- and minute-hand times at which the serial run last drew those hands.
  std::vector<int> m_HourSchedule;
  std::vector<int> m_MinuteSchedule;

  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::vector<std::unique_ptr<Block>> m_Ring;
  int m_NextBlockToMake = 0;
  bool m_Stopping = false;
  std::atomic<bool> m_Abandon{false};  // m_Stopping as the workers poll it between records
  int m_ConsumedBlocks = 0;
  int m_NextRecord = 0;
  int m_HeldBlock = -1;  // the block whose record the consumer holds
  std::vector<std::thread> m_Workers;
};

// The write loop of "Create clock" over any source, inside BeginProgress(43200): writes the records
// in clock order, shows the previews, and ends through the abort path or with the card's preview.
bool WriteClockRecords(CCardSession& session, IClockRecordSource& source);
