/*
 * Produces a whole-card copy as a series of chunks. Next decides what comes when, sizes the chunk
 * and lets the source's Fill supply the bytes; a failed Fill ends the series for good. Chunks
 * carry the cluster numbers of the copy, and each source translates them back to its own
 * positions. A card file must have been opened with OK before chunks are taken, and its running
 * checksums and record position rely on Next asking strictly in order.
 */
#include "ops/CardSource.h"

#include <algorithm>
#include <cstring>

#include "app/Crc32.h"
#include "card/CardRecord.h"
#include "ops/ReadBack.h"

namespace {
constexpr std::size_t CHECK_BLOCK = 4u << 20;

// A copy is a card of its own: it does not take the source's record (its identity, a move mark that
// names clusters the copy does not use) and gets its own when it first needs one. Until the copy is
// whole, its record says that a copy is being written onto it.
void MarkCopyInProgress(std::uint8_t* cluster) {
  CardRecord copying;
  copying.copying = true;
  CardRecordBytes record = EncodeCardRecord(copying);
  // Only the record's bytes are replaced; the rest of the blank frame stays as the source had it.
  std::copy(record.begin(), record.end(), cluster + CLIP_INFO_OFFSET);
}
std::size_t Bytes(std::int32_t units, std::uint32_t unitSize) { return static_cast<std::size_t>(units) * unitSize; }
}  // namespace

bool ICardSource::Next(CopyChunk& chunk) {
  if (m_Failed) return false;
  // Moves past empty and finished slots. With lengths 3, 0 and 5, the call after slot 0's third
  // cluster lands on slot 2, cluster 0. The slot number is tested first, so the table is not
  // indexed beyond its end.
  while (m_Stage == Stage::CLIPS &&
         (m_Slot >= SLOT_COUNT || m_Plan.slotTable[static_cast<std::size_t>(m_Slot)].length == 0 ||
          m_Cluster >= m_Plan.slotTable[static_cast<std::size_t>(m_Slot)].length)) {
    if (m_Slot >= SLOT_COUNT) {
      m_Stage = Stage::END;
      break;
    }
    ++m_Slot;
    m_Cluster = 0;
  }
  switch (m_Stage) {
    case Stage::BLANK:
      chunk.kind = ChunkKind::BLANK_FRAME;
      chunk.slot = -1;
      // The blank frame lies one cluster before cluster 0, hence -1, the same number the disk
      // source passes to ClusterOffset.
      chunk.first = -1;
      chunk.count = 1;
      m_Stage = Stage::CLOCK;
      break;
    case Stage::CLOCK:
      chunk.kind = ChunkKind::CLOCK_RECORDS;
      chunk.slot = -1;
      chunk.first = m_Record;
      chunk.count = std::min(CHUNK_RECORDS, CLOCK_RECORD_COUNT - m_Record);
      m_Record += chunk.count;
      if (m_Record >= CLOCK_RECORD_COUNT) m_Stage = Stage::CLIPS;
      break;
    case Stage::CLIPS: {
      const SlotInfo& info = m_Plan.slotTable[static_cast<std::size_t>(m_Slot)];
      chunk.kind = ChunkKind::CLUSTERS;
      chunk.slot = m_Slot;
      // A cluster number on the copy; the source's own start may differ.
      chunk.first = info.start + m_Cluster;
      // Limited to the current clip, so a chunk never spans two slots.
      chunk.count = std::min(CHUNK_CLUSTERS, info.length - m_Cluster);
      m_Cluster += chunk.count;
      break;
    }
    // The normal end: false with m_Failed still unset, which is how callers tell it from a
    // failure.
    case Stage::END: return false;
  }
  // Records read from a card are sized by the reading: an empty clock area carries nothing.
  chunk.bytes.resize(chunk.kind == ChunkKind::CLOCK_RECORDS ? 0 : Bytes(chunk.count, chunk.UnitSize()));
  // One flag per clock record, reset because a chunk object may be used again; other kinds carry
  // no flags.
  chunk.zero.assign(chunk.kind == ChunkKind::CLOCK_RECORDS ? static_cast<std::size_t>(chunk.count) : 0, 0);
  if (!Fill(chunk)) m_Failed = true;
  // Done after Fill, which would overwrite the mark, and so that a card file's blank frame is
  // checksummed as stored.
  if (!m_Failed && chunk.kind == ChunkKind::BLANK_FRAME) MarkCopyInProgress(chunk.bytes.data());
  return !m_Failed;
}

// ---- the open card ----

CCardDiskSource::CCardDiskSource(IBlockDevice& device, const CardCopyPlan& plan) : m_Device(device), m_Holes(&device) {
  m_Plan = plan;
}

bool CCardDiskSource::ReadRecords(CopyChunk& chunk) {
  std::uint64_t offset = chunk.UnitOffset(0);
  std::size_t size = Bytes(chunk.count, CLOCK_RECORD_SIZE);
  int error = 0;
  // For a hole, bytes stays empty and every flag is set, so a record's flag has to be looked at
  // before its bytes.
  if (m_Holes.IsHole(offset, size)) {
    std::fill(chunk.zero.begin(), chunk.zero.end(), 1);  // never written: nothing to read
    return true;
  }
  chunk.bytes.resize(size);
  if (!ReadWhole(m_Device, offset, chunk.bytes.data(), chunk.bytes.size(), error)) return false;
  for (std::int32_t i = 0; i < chunk.count; ++i) {
    // Records that were written but hold only zeros are flagged too; their bytes remain in the
    // chunk.
    chunk.zero[static_cast<std::size_t>(i)] =
        IsAllZero(chunk.bytes.data() + Bytes(i, CLOCK_RECORD_SIZE), CLOCK_RECORD_SIZE) ? 1 : 0;
  }
  return true;
}

bool CCardDiskSource::Fill(CopyChunk& chunk) {
  int error = 0;
  switch (chunk.kind) {
    case ChunkKind::BLANK_FRAME: return ReadWhole(m_Device, ClusterOffset(-1), chunk.bytes.data(), CLUSTER_SIZE, error);
    case ChunkKind::CLOCK_RECORDS: return ReadRecords(chunk);
    case ChunkKind::CLUSTERS: {
      const SlotInfo& info = m_Plan.slotTable[static_cast<std::size_t>(chunk.slot)];
      // With a clip at cluster 40 on the source and 10 on the copy, chunk.first 18 is read from 40
      // + (18 - 10) = 48.
      std::int32_t sourceCluster =
          m_Plan.sourceStarts[static_cast<std::size_t>(chunk.slot)] + (chunk.first - info.start);
      return ReadWhole(m_Device, ClusterOffset(sourceCluster), chunk.bytes.data(), chunk.bytes.size(), error);
    }
  }
  return false;
}

// ---- a card file ----

CardFileOpen CCardFileSource::Open(const std::string& path) {
  if (!m_File.OpenFile(path, false)) return CardFileOpen::CANT_OPEN;
  std::uint64_t size = m_File.GetLength();
  // A file shorter than the limit is read whole, so that a small foreign file reaches the header
  // check instead of failing the read.
  std::vector<std::uint8_t> table(static_cast<std::size_t>(std::min<std::uint64_t>(size, CARD_FILE_MAX_TABLE)));
  std::vector<std::uint8_t> directory(SECTOR_SIZE);
  m_ClockMap.assign(CLOCK_MAP_SIZE, 0);
  try {
    m_File.ReadExact(table.data(), table.size());
    switch (DecodeCardFileHeader(table.data(), table.size(), size, m_Header)) {
      case CardFileCheck::OK: break;
      case CardFileCheck::FOREIGN: return CardFileOpen::FOREIGN;
      case CardFileCheck::UNKNOWN_VERSION: return CardFileOpen::UNKNOWN_VERSION;
      case CardFileCheck::DAMAGED: return CardFileOpen::DAMAGED;
    }
    // The first four parts have fixed places: 0 directory, 1 blank frame, 2 clock map, 3 clock
    // records. Clip parts are looked up by slot. The offsets are used only once the header has
    // passed its check.
    m_File.Seek(m_Header.parts[0].offset);
    m_File.ReadExact(directory.data(), directory.size());
    m_File.Seek(m_Header.parts[2].offset);
    m_File.ReadExact(m_ClockMap.data(), m_ClockMap.size());
  } catch (const CFileException&) {
    return CardFileOpen::DAMAGED;
  }
  std::vector<SlotInfo> slots;
  // The checksums come first, so the layout check sees only bytes that match the header.
  if (Crc32(directory.data(), directory.size()) != m_Header.parts[0].crc ||
      Crc32(m_ClockMap.data(), m_ClockMap.size()) != m_Header.parts[2].crc ||
      !CheckCardFileLayout(m_Header, directory.data(), m_ClockMap.data(), slots)) {
    return CardFileOpen::DAMAGED;
  }
  m_Plan = MakeCompactedPlan(slots);
  m_Crc.assign(m_Header.parts.size(), 0);
  return CardFileOpen::OK;
}

// Keeps its own checksum and leaves m_Crc and m_RecordPosition alone, so it can run before the
// copy. On false, stopped means the caller ended it and IsDamaged a checksum that differs; neither
// means a failed read.
bool CCardFileSource::CheckParts(const std::function<bool(std::uint64_t)>& progress, bool& stopped) {
  stopped = false;
  std::vector<std::uint8_t> block(CHECK_BLOCK);
  std::uint64_t done = 0;
  for (const CardFilePart& part : m_Header.parts) {
    std::uint32_t crc = 0;
    for (std::uint64_t at = 0; at < part.length;) {
      // A part of 10 MiB is read as 4, 4 and 2 MiB.
      std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(CHECK_BLOCK, part.length - at));
      if (!ReadPart(part, at, block.data(), size)) return false;
      crc = Crc32(block.data(), size, crc);
      at += size;
      done += size;
      // progress gets the total over all parts so far. Stopping at a part's last block returns
      // before that part is compared.
      if (progress && progress(done)) {
        stopped = true;
        return false;
      }
    }
    if (crc != part.crc) {
      m_Damaged = true;
      return false;
    }
  }
  return true;
}

bool CCardFileSource::ReadPart(const CardFilePart& part, std::uint64_t at, std::uint8_t* bytes, std::size_t size) {
  try {
    // Seeks every time, so callers may switch between parts freely.
    m_File.Seek(part.offset + at);
    m_File.ReadExact(bytes, size);
  } catch (const CFileException&) {
    return false;  // the file got shorter after it was checked
  }
  return true;
}

// Called once a part has been read to its end: a checksum that differs now means the file changed.
bool CCardFileSource::EndOfPart(std::size_t index, std::uint32_t crc) {
  if (crc == m_Header.parts[index].crc) return true;
  // Tells a changed file from a failed read; Next sets m_Failed for both.
  m_Damaged = true;
  return false;
}

// The result points into m_Header.parts, which lets Fill work out the part's index from it; null
// when the slot has no clip part.
const CardFilePart* CCardFileSource::ClipPart(int slot) const {
  for (const CardFilePart& part : m_Header.parts) {
    if (part.kind == CardPartKind::CLIP && part.slot == static_cast<std::uint32_t>(slot)) return &part;
  }
  return nullptr;
}

bool CCardFileSource::Fill(CopyChunk& chunk) {
  switch (chunk.kind) {
    case ChunkKind::BLANK_FRAME:
      // The blank frame arrives in one piece, so its checksum is complete at once and needs no
      // running value.
      return ReadPart(m_Header.parts[1], 0, chunk.bytes.data(), CLUSTER_SIZE) &&
             EndOfPart(1, Crc32(chunk.bytes.data(), CLUSTER_SIZE));
    case ChunkKind::CLOCK_RECORDS: {
      const CardFilePart& records = m_Header.parts[3];
      chunk.bytes.resize(Bytes(chunk.count, CLOCK_RECORD_SIZE));
      for (std::int32_t i = 0; i < chunk.count; ++i) {
        std::uint8_t* record = chunk.bytes.data() + Bytes(i, CLOCK_RECORD_SIZE);
        // Only records marked in the map are stored, packed one after another. If just records 0
        // and 5 are stored, record 5 is the second in the part, so the position advances for
        // stored records only.
        if (!IsRecordStored(m_ClockMap.data(), chunk.first + i)) {
          chunk.zero[static_cast<std::size_t>(i)] = 1;
          continue;
        }
        if (!ReadPart(records, m_RecordPosition, record, CLOCK_RECORD_SIZE)) return false;
        m_RecordPosition += CLOCK_RECORD_SIZE;
        m_Crc[3] = Crc32(record, CLOCK_RECORD_SIZE, m_Crc[3]);
      }
      // The checksum is final only with the last chunk; before that the comparison is skipped.
      return chunk.first + chunk.count < CLOCK_RECORD_COUNT || EndOfPart(3, m_Crc[3]);
    }
    case ChunkKind::CLUSTERS: {
      const CardFilePart* part = ClipPart(chunk.slot);
      const SlotInfo& info = m_Plan.slotTable[static_cast<std::size_t>(chunk.slot)];
      std::int32_t within = chunk.first - info.start;
      // The part holds just this clip, so the offset counts from the clip's first cluster.
      if (!part || !ReadPart(*part, Bytes(within, CLUSTER_SIZE), chunk.bytes.data(), chunk.bytes.size())) return false;
      std::size_t index = static_cast<std::size_t>(part - m_Header.parts.data());
      m_Crc[index] = Crc32(chunk.bytes.data(), chunk.bytes.size(), m_Crc[index]);
      // In a clip of 20 clusters, a chunk of 4 starting at 16 reaches 20 and triggers the
      // comparison; earlier chunks pass without it.
      return within + chunk.count < info.length || EndOfPart(index, m_Crc[index]);
    }
  }
  return false;
}
