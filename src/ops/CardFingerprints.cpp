/*
 * Reads a slot's frames, the clock area or an open file piece by piece, hashing each piece while a
 * byte-counted progress display moves on. ReadSlotFrames and ReadClockArea run the device loops
 * and hand the data to a callback; the slot and clock fingerprints are such loops with a hashing
 * callback. A fingerprint string is assigned only after the last piece was read, so a false return
 * leaves the caller's string as it was. Progress is advanced after each piece, which is also where
 * an abort is noticed.
 */
#include "ops/CardFingerprints.h"

#include <algorithm>
#include <vector>

#include "app/CContentHash.h"
#include "card/CardLayout.h"
#include "ops/CCardSession.h"
#include "ops/ReadBack.h"
#include "video/CDataFile.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"

namespace {
constexpr std::uint32_t PROGRESS_UNIT = 1u << 16;  // bytes per progress step, so a range fits 32 bits
constexpr std::int32_t CLUSTERS_PER_READ = 8;      // about 1 MiB per request
constexpr std::size_t RECORDS_PER_READ = 64;       // 1.25 MiB
constexpr std::size_t FILE_CHUNK = 1 << 20;

std::uint32_t Steps(std::uint64_t bytes) { return static_cast<std::uint32_t>(bytes / PROGRESS_UNIT); }

// Returns false in every case so that a read loop can end with it directly; the abort request also
// stops any later step that polls the same session.
bool ReadFailed(CCardSession& session) {
  session.ReportCardError(false);
  session.RequestAbort();
  return false;
}
}  // namespace

CByteProgress::CByteProgress(CCardSession& session, std::uint64_t totalBytes)
    : m_Session(session), m_Total(totalBytes) {
  // Steps rounds down, so the extra step covers the remainder: 100000 bytes give 1 + 1 = 2 steps,
  // and a total below 65536 still gives one.
  m_Session.BeginOperation(Steps(totalBytes) + 1, PROGRESS_UNIT);
}

CByteProgress::~CByteProgress() { m_Session.EndOperation(); }

bool CByteProgress::Advance(std::uint64_t bytes) {
  m_Done = std::min(m_Total, m_Done + bytes);
  m_Session.SetProgress(Steps(m_Done));
  return !m_Session.PumpMessages();
}

std::uint64_t SlotFrameBytes(const CCardSession& session, int slot) {
  const SlotInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  // The title frame takes one cluster of the length: length 5 gives 4 * 144000 = 576000 bytes,
  // while lengths 0 and 1 give 0 instead of a negative count.
  return info.length > 1 ? static_cast<std::uint64_t>(info.length - 1) * FRAME_SIZE : 0;
}

bool ReadSlotFrames(CCardSession& session, int slot, CByteProgress& progress,
                    const std::function<bool(const std::uint8_t* frame)>& frame) {
  IBlockDevice* device = session.m_Disk.GetDevice();
  if (!device || !session.IsSlotUsed(slot)) return false;
  // A copy, so start and length stay fixed for the whole loop although Advance pumps messages in
  // between.
  const SlotInfo info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(CLUSTERS_PER_READ) * CLUSTER_SIZE);
  // Cluster 0 is the title frame and is skipped. A clip of length 20 is read as 8, 8 and 3
  // clusters, from clusters 1, 9 and 17.
  for (std::int32_t cluster = 1; cluster < info.length; cluster += CLUSTERS_PER_READ) {
    std::int32_t count = std::min(CLUSTERS_PER_READ, info.length - cluster);
    int error = 0;
    if (!ReadWhole(*device, ClusterOffset(static_cast<std::int64_t>(info.start) + cluster), buffer.data(),
                   static_cast<std::size_t>(count) * CLUSTER_SIZE, error)) {
      return ReadFailed(session);
    }
    for (std::int32_t i = 0; i < count; ++i) {
      // Frames lie a cluster apart in the buffer, not a frame apart.
      if (!frame(buffer.data() + static_cast<std::size_t>(i) * CLUSTER_SIZE)) return false;
    }
    if (!progress.Advance(static_cast<std::uint64_t>(count) * FRAME_SIZE)) return false;
  }
  return true;
}

bool FingerprintSlot(CCardSession& session, int slot, CByteProgress& progress, std::string& fingerprint) {
  CContentHash hash;
  bool read = ReadSlotFrames(session, slot, progress, [&hash](const std::uint8_t* frame) {
    hash.Add(frame, FRAME_SIZE);
    return true;
  });
  if (read) fingerprint = hash.Text();
  return read;
}

bool ReadClockArea(CCardSession& session, CByteProgress& progress,
                   const std::function<bool(const std::uint8_t* records, std::size_t count)>& records, bool& zero) {
  IBlockDevice* device = session.m_Disk.GetDevice();
  if (!device) return false;
  CHoleCursor holes(device);
  std::vector<std::uint8_t> buffer(RECORDS_PER_READ * CLOCK_RECORD_SIZE);
  // Holds until a piece with data turns up; after a false return it speaks only for the pieces
  // reached.
  zero = true;
  for (std::size_t first = 0; first < static_cast<std::size_t>(CLOCK_RECORD_COUNT); first += RECORDS_PER_READ) {
    std::size_t count = std::min(RECORDS_PER_READ, static_cast<std::size_t>(CLOCK_RECORD_COUNT) - first);
    std::size_t size = count * CLOCK_RECORD_SIZE;
    std::uint64_t offset = CLOCK_AREA_OFFSET + first * CLOCK_RECORD_SIZE;
    bool readFailed = false;
    // An image's unwritten clock area is a hole: zeros without a read.
    if (IsZeroOnDevice(holes, offset, size, buffer, readFailed)) {
      // The buffer may still hold an earlier piece, and the callback must be given real zeros.
      std::fill(buffer.begin(), buffer.begin() + static_cast<long>(size), 0);
    } else if (readFailed) {
      // IsZeroOnDevice also gives false for a failed read, so this is tested before the piece
      // counts as data.
      return ReadFailed(session);
    } else {
      zero = false;
    }
    if (!records(buffer.data(), count)) return false;
    if (!progress.Advance(size)) return false;
  }
  return true;
}

bool FingerprintClockArea(CCardSession& session, CByteProgress& progress, std::string& fingerprint, bool& zero) {
  CContentHash hash;
  bool read = ReadClockArea(session, progress, [&hash](const std::uint8_t* records, std::size_t count) {
    hash.Add(records, count * CLOCK_RECORD_SIZE);
    return true;
  }, zero);
  if (read) fingerprint = hash.Text();
  return read;
}

// A clip without frames succeeds and gives the fingerprint of no bytes.
bool FingerprintClipFile(CDvSource& clip, CByteProgress* progress, std::string& fingerprint) {
  CContentHash hash;
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  for (std::int32_t i = 0; i < clip.GetFrameCount(); ++i) {
    if (!clip.ReadFrame(i, frame.data())) return false;
    hash.Add(frame.data(), FRAME_SIZE);
    if (progress && !progress->Advance(FRAME_SIZE)) return false;
  }
  fingerprint = hash.Text();
  return true;
}

// Reading goes on from the file's current position, without a seek. After false, hash already
// contains the bytes read so far and must not be used as a fingerprint.
bool FingerprintFile(CDataFile& file, CByteProgress* progress, CContentHash& hash, bool& aborted) {
  aborted = false;
  std::vector<std::uint8_t> buffer(FILE_CHUNK);
  try {
    for (std::size_t got; (got = file.Read(buffer.data(), buffer.size())) > 0;) {
      hash.Add(buffer.data(), got);
      if (progress && !progress->Advance(got)) {
        aborted = true;
        return false;
      }
    }
  } catch (const CFileException&) {
    return false;
  }
  return true;
}
