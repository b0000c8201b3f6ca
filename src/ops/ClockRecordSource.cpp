/*
 * Produces clock records one after another for the write loop, either on the calling thread or
 * ahead of it on workers. In both sources a record passes from the renderer to CClockRecordMaker,
 * which encodes it, fills the rest with 0xFF and halves the composite twice for a preview. The
 * threaded source first works out at which times the hour and minute hands are redrawn, so that
 * blocks can be made independently. Workers and consumer share a ring of blocks, guarded by
 * m_Mutex and signalled through m_Changed, and Next hands the blocks out in clock order.
 */
#include "ops/ClockRecordSource.h"

#include <algorithm>
#include <cmath>

#include "codec/ClockRecord.h"

namespace {
// The 2 x 2 average of Halve, all four channels at once: two channels to a word leave each sum of four
// (at most 1020) its own 16 bits, so dividing by 4 is a shift and a mask.
inline std::uint32_t AverageOfFour(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  constexpr std::uint32_t LANES = 0x00FF00FFu;
  std::uint32_t even = (a & LANES) + (b & LANES) + (c & LANES) + (d & LANES);
  std::uint32_t odd = ((a >> 8) & LANES) + ((b >> 8) & LANES) + ((c >> 8) & LANES) + ((d >> 8) & LANES);
  // The mask drops the two low bits that each upper sum shifts into the lane below. The average
  // rounds down: 255, 255, 255 and 254 add up to 1019 and give 254.
  return ((even >> 2) & LANES) | (((odd >> 2) & LANES) << 8);
}

// Halve's averaging into a picture of half the size that the caller keeps, so the preview of every
// eighth record allocates nothing. With sourceSpans (per source row), the source is taken as clear
// outside them, whose average is clear again; targetSpans then receives the target's.
void HalveInto(const CPicture& source, CPicture& target, const std::vector<ClockSpan>* sourceSpans = nullptr,
               std::vector<ClockSpan>* targetSpans = nullptr) {
  for (int y = 0; y < target.GetHeight(); ++y) {
    const std::uint32_t* upper = source.GetRow(2 * y);
    const std::uint32_t* lower = source.GetRow(2 * y + 1);
    std::uint32_t* out = target.GetRow(y);
    int begin = 0;
    int end = target.GetWidth();
    if (sourceSpans != nullptr) {
      // Target column x averages source columns 2 x and 2 x + 1.
      int low = source.GetWidth(), high = 0;
      // Takes the union of both rows' spans. Empty spans are skipped, so two empty rows leave low
      // at the width and high at 0, which becomes the empty span {0, 0} below.
      for (int row : {2 * y, 2 * y + 1}) {
        const ClockSpan& span = (*sourceSpans)[static_cast<std::size_t>(row)];
        if (span.begin >= span.end) continue;
        low = std::min(low, span.begin);
        high = std::max(high, span.end);
      }
      // Rounds outwards so that a half-covered pair is still averaged: spans {5, 9} and {8, 12}
      // give low 5 and high 12, hence target columns 2 to 5.
      begin = std::max(low, 0) / 2;
      end = std::min((high + 1) / 2, target.GetWidth());
      if (begin >= end) begin = end = 0;
      // The target is reused from preview to preview, so the columns outside the span must be
      // cleared or they would keep pixels of an earlier record.
      std::fill(out, out + begin, PIXEL_CLEAR);
      std::fill(out + end, out + target.GetWidth(), PIXEL_CLEAR);
      if (targetSpans != nullptr) (*targetSpans)[static_cast<std::size_t>(y)] = {begin, end};
    }
    for (int x = begin; x < end; ++x) out[x] = AverageOfFour(upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]);
  }
}

void PrepareRenderer(CClockRenderer& renderer, const ClockRun& run) {
  renderer.Prepare(*run.hourHand, *run.minuteHand, *run.secondHand, run.centreX, run.centreY, run.options);
}

CPicture MakePreviewPicture() {
  CPicture preview;
  preview.Create(CLOCK_PICTURE_WIDTH / 4, CLOCK_PICTURE_HEIGHT / 4);
  return preview;
}

// A record number is the second within the run, and the minute and second hands repeat within it:
// record 3725 gives the times 3725, 125 and 5.
int HourHandTimeOf(int record) { return record; }
int MinuteHandTimeOf(int record) { return record % 3600; }
int SecondHandTimeOf(int record) { return record % 60; }
}  // namespace

CClockRecordMaker::CClockRecordMaker() {
  m_Half.Create(CLOCK_PICTURE_WIDTH / 2, CLOCK_PICTURE_HEIGHT / 2);
  m_HalfSpans.resize(CLOCK_PICTURE_HEIGHT / 2);
}

void CClockRecordMaker::Make(const CPicture& composite, std::uint8_t* record, CPicture* preview) {
  FinishRecord(composite, m_Encoder.Encode(composite, record, MAX_CHUNKS), record, preview, nullptr);
}

void CClockRecordMaker::Make(const CPicture& composite, const std::vector<ClockSpan>& drawnRows, std::uint8_t* record,
                             CPicture* preview) {
  // HalveInto looks up a span for every source row, so a list shorter than the picture is not
  // passed on and the whole composite is averaged instead.
  bool covers = drawnRows.size() >= static_cast<std::size_t>(composite.GetHeight());
  FinishRecord(composite, m_Encoder.Encode(composite, drawnRows, record, MAX_CHUNKS), record, preview,
               covers ? &drawnRows : nullptr);
}

void CClockRecordMaker::FinishRecord(const CPicture& composite, int chunks, std::uint8_t* record, CPicture* preview,
                                     const std::vector<ClockSpan>* drawnRows) {
  // The buffer is reused, so without this fill the bytes behind the last chunk would still be
  // those of an earlier record.
  std::fill(record + static_cast<std::size_t>(CHUNK_SIZE) * chunks, record + CLOCK_RECORD_BYTES, 0xFF);
  if (preview == nullptr) return;
  if (drawnRows == nullptr) {
    HalveInto(composite, m_Half);
    HalveInto(m_Half, *preview);
    return;
  }
  // The first pass fills m_HalfSpans and the second reads them, so the order matters.
  HalveInto(composite, m_Half, drawnRows, &m_HalfSpans);
  HalveInto(m_Half, *preview, &m_HalfSpans);
}

CSerialClockSource::CSerialClockSource(const ClockRun& run, int count)
    : m_Record(CLOCK_RECORD_BYTES), m_Preview(MakePreviewPicture()), m_Count(count) {
  PrepareRenderer(m_Renderer, run);
}

// Record and preview live in members that the next call overwrites. Stop moves m_Next to the end,
// which makes this return false.
bool CSerialClockSource::Next(const std::uint8_t*& record, const CPicture*& preview) {
  if (m_Next >= m_Count) return false;
  int k = m_Next++;
  const CPicture& composite =
      m_Renderer.RenderSecond(HourHandTimeOf(k), MinuteHandTimeOf(k), SecondHandTimeOf(k));
  m_Maker.Make(composite, m_Record.data(), HasClockPreview(k) ? &m_Preview : nullptr);
  record = m_Record.data();
  preview = HasClockPreview(k) ? &m_Preview : nullptr;
  return true;
}

// One place of the ring, used in turn by blocks whose numbers differ by the ring size. index and
// ready change only under m_Mutex; the worker fills the rest without the lock while ready is
// false.
struct CThreadedClockSource::Block {
  int index = -1;  // the block of records it holds (or is being made)
  bool ready = false;
  std::vector<std::uint8_t> records;
  std::vector<CPicture> previews;  // for the records k % 8 == 0 of the block, in order
};

CThreadedClockSource::CThreadedClockSource(const ClockRun& run, int count, int threads, int blockRecords)
    : m_Run(run), m_Count(count), m_BlockRecords(std::max(blockRecords, 1)) {
  // Rounds up, so a shorter last block counts too: 100 records in blocks of 30 make 4 blocks.
  m_BlockCount = (m_Count + m_BlockRecords - 1) / m_BlockRecords;
  // Replays the serial run's redraw decisions (angles only, no pixels) so that every worker can bring
  // its hour and minute hands to the very times the serial run drew them at.
  double step = StepAngle(m_Run.options.precision);
  m_HourSchedule.resize(static_cast<std::size_t>(std::max(m_Count, 0)));
  m_MinuteSchedule.resize(m_HourSchedule.size());
  int hourTime = -1, minuteTime = -1;
  double hourAngle = 0.0, minuteAngle = 0.0;
  for (int k = 0; k < m_Count; ++k) {
    double a = HourAngle(HourHandTimeOf(k));
    // Compares with the angle last drawn, not with the previous record's, so that small movements
    // add up to a step. The test has to match the renderer's own, or the two sources would give
    // different bytes.
    if (hourTime < 0 || std::fabs(a - hourAngle) >= step) hourAngle = a, hourTime = HourHandTimeOf(k);
    double b = MinuteAngle(MinuteHandTimeOf(k));
    if (minuteTime < 0 || std::fabs(b - minuteAngle) >= step) minuteAngle = b, minuteTime = MinuteHandTimeOf(k);
    m_HourSchedule[static_cast<std::size_t>(k)] = hourTime;
    m_MinuteSchedule[static_cast<std::size_t>(k)] = minuteTime;
  }

  // More workers than cores only cost memory (a ring block each): at most one per core.
  int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int workers = threads > 0 ? std::min(threads, cores) : cores;
  workers = std::max(1, std::min(workers, m_BlockCount));
  // Up to two places per worker let finished blocks wait while others are made. The ring is never
  // smaller than the number of workers, and has one place even when there are no blocks.
  int ringSize = std::min(2 * workers, std::max(m_BlockCount, 1));
  for (int i = 0; i < ringSize; ++i) {
    auto block = std::make_unique<Block>();
    block->records.resize(static_cast<std::size_t>(m_BlockRecords) * CLOCK_RECORD_BYTES);
    // Enough wherever the block starts: 30 records hold at most 4 multiples of 8, and 30 / 8 + 1
    // is 4.
    for (int j = 0; j < m_BlockRecords / 8 + 1; ++j) block->previews.push_back(MakePreviewPicture());
    m_Ring.push_back(std::move(block));
  }
  // Started last, because the workers read the ring and the schedules without the lock; neither is
  // resized after this.
  for (int i = 0; i < workers && m_BlockCount > 0; ++i) m_Workers.emplace_back([this] { Work(); });
}

CThreadedClockSource::~CThreadedClockSource() { Stop(); }

void CThreadedClockSource::Stop() {
  {
    // Setting the flag under the lock keeps a waiter from missing it between testing its condition
    // and going to sleep.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopping = true;
    m_Abandon = true;
  }
  m_Changed.notify_all();
  // Joined threads are no longer joinable, so the destructor may call Stop again after an explicit
  // one.
  for (std::thread& worker : m_Workers)
    if (worker.joinable()) worker.join();
}

void CThreadedClockSource::Work() {
  CClockRenderer renderer;
  PrepareRenderer(renderer, m_Run);
  CClockRecordMaker maker;
  int ringSize = static_cast<int>(m_Ring.size());
  for (;;) {
    Block* block = nullptr;
    int index = 0;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      if (m_Stopping || m_NextBlockToMake >= m_BlockCount) return;
      // Claimed under the lock, so no two workers make the same block.
      index = m_NextBlockToMake++;
      // The ring place is free once the consumer has moved past the block that used it before.
      m_Changed.wait(lock, [&] { return m_Stopping || index < m_ConsumedBlocks + ringSize; });
      if (m_Stopping) return;
      // With 16 places, block 16 uses place 0 again and has waited until m_ConsumedBlocks is at
      // least 1.
      block = m_Ring[static_cast<std::size_t>(index % ringSize)].get();
      block->index = index;
      block->ready = false;
    }
    // Runs without the lock, so workers render in parallel. An abandoned block is never marked
    // ready.
    if (!MakeBlock(renderer, maker, *block, index)) return;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      block->ready = true;
    }
    // Workers and the consumer wait on the same condition variable, so waking just one could wake
    // the wrong one.
    m_Changed.notify_all();
  }
}

bool CThreadedClockSource::MakeBlock(CClockRenderer& renderer, CClockRecordMaker& maker, Block& block, int index) {
  int first = index * m_BlockRecords;
  int end = std::min(first + m_BlockRecords, m_Count);
  // The first multiple of 8 in the block: for first 30 it is 32, so record 40 uses preview 1.
  int firstPreview = (first + 7) / 8 * 8;
  for (int k = first; k < end; ++k) {
    if (m_Abandon.load(std::memory_order_relaxed)) return false;
    std::size_t at = static_cast<std::size_t>(k);
    // A worker's blocks need not be adjacent, so its hands may stand at other times than the
    // serial run's; they are redrawn only where the schedule differs.
    if (renderer.GetHandTime(HOUR_HAND) != m_HourSchedule[at]) renderer.ForceHand(HOUR_HAND, m_HourSchedule[at]);
    if (renderer.GetHandTime(MINUTE_HAND) != m_MinuteSchedule[at])
      renderer.ForceHand(MINUTE_HAND, m_MinuteSchedule[at]);
    const CPicture& composite = renderer.Compose(SecondHandTimeOf(k));
    CPicture* preview = HasClockPreview(k) ? &block.previews[static_cast<std::size_t>((k - firstPreview) / 8)] : nullptr;
    maker.Make(composite, renderer.GetDrawnSpans(),
               block.records.data() + static_cast<std::size_t>(k - first) * CLOCK_RECORD_BYTES, preview);
  }
  return true;
}

bool CThreadedClockSource::Next(const std::uint8_t*& record, const CPicture*& preview) {
  if (m_NextRecord >= m_Count) return false;
  int k = m_NextRecord;
  int index = k / m_BlockRecords;
  Block* block = m_Ring[static_cast<std::size_t>(index) % m_Ring.size()].get();
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Asking for a record of another block ends the use of the held one, which frees its place for
    // a waiting worker.
    if (m_HeldBlock != index && m_HeldBlock >= 0) {
      m_ConsumedBlocks = m_HeldBlock + 1;  // its records are no longer referenced
      m_Changed.notify_all();
    }
    m_Changed.wait(lock, [&] { return m_Stopping || (block->index == index && block->ready); });
    if (m_Stopping) return false;
    m_HeldBlock = index;
  }
  // Reading without the lock is possible here because the place is not reused until
  // m_ConsumedBlocks passes this block.
  int first = index * m_BlockRecords;
  int firstPreview = (first + 7) / 8 * 8;
  record = block->records.data() + static_cast<std::size_t>(k - first) * CLOCK_RECORD_BYTES;
  preview = HasClockPreview(k) ? &block->previews[static_cast<std::size_t>((k - firstPreview) / 8)] : nullptr;
  ++m_NextRecord;
  return true;
}
