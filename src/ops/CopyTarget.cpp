#include "ops/CopyTarget.h"

#include <cerrno>

#include "app/Crc32.h"
#include "card/Directory.h"
#include "ops/ReadBack.h"

namespace {
std::size_t Bytes(std::int32_t units, std::uint32_t unitSize) { return static_cast<std::size_t>(units) * unitSize; }
const std::vector<std::uint8_t> ZERO_RECORD(CLOCK_RECORD_SIZE, 0);
}  // namespace

// Counts one pass only; a finished target's m_Done stands at twice this, once for writing and once
// for checking. A plan of 10 clusters gives 12 plus the clock records.
std::uint32_t CopyUnits(const CardCopyPlan& plan) {
  // blank frame, clock records, clusters, the directory
  return static_cast<std::uint32_t>(1 + CLOCK_RECORD_COUNT + plan.needClusters + 1);
}

// ---- a card ----

CDeviceTarget::CDeviceTarget(std::string name, std::unique_ptr<IBlockDevice> owned, IBlockDevice* device)
    : CCopyTarget(std::move(name)),
      m_Owned(std::move(owned)),
      m_Device(m_Owned ? m_Owned.get() : device),
      m_Holes(m_Device) {}

bool CDeviceTarget::Write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size, std::uint32_t units) {
  return WriteHashed(offset, bytes, size, units, HashBytes(bytes, size));
}

bool CDeviceTarget::WriteHashed(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size, std::uint32_t units,
                                std::uint64_t hash) {
  int error = 0;
  // What m_Holes has remembered about the device dates from before this write, so it is dropped
  // first, even if the write then fails.
  m_Holes.Forget();
  if (!WriteWhole(*m_Device, offset, bytes, size, error)) return Fail(CopyResult::WRITE_FAILED, error ? error : EIO);
  // Noted only after the write succeeded. Check later compares the range with this hash, so a
  // range noted here must not be overwritten with other bytes afterwards.
  m_Written.push_back({offset, static_cast<std::uint32_t>(size), units, hash});
  return true;
}

bool CDeviceTarget::Begin(const CardCopyPlan& plan) {
  if (!m_Device) return Fail(CopyResult::OPEN_FAILED);
  m_TotalClusters = TotalClustersFor(m_Device->GetSectorCount());
  if (m_TotalClusters == 0 || m_TotalClusters < plan.needClusters) return Fail(CopyResult::TOO_SMALL);
  m_Units = CopyUnits(plan);
  int error = 0;
  std::uint8_t sector[SECTOR_SIZE];
  if (ListsClips()) {
    // No write may land on a clip the card still lists: its directory goes first.
    EncodeEmptyDirectory(sector);
    if (!WriteWhole(*m_Device, 0, sector, SECTOR_SIZE, error) || !m_Device->Flush()) {
      return Fail(CopyResult::WRITE_FAILED, error ? error : EIO);
    }
  }
  // A copy cut off from here on is named as such when the card is opened (the blank frame the copy
  // writes carries the same mark).
  CardRecord copying;
  copying.copying = true;
  if (!WriteRecord(EncodeCardRecord(copying))) return false;
  return m_Device->IsImageFile() || m_Device->Flush() ? true : Fail(CopyResult::WRITE_FAILED, EIO);
}

// The card's own record in the last sector of the blank frame's cluster, the frame's part of it kept.
// Not read back: the blank frame the copy writes (and checks) holds the copy's mark itself.
bool CDeviceTarget::WriteRecord(const CardRecordBytes& record) {
  std::uint8_t sector[SECTOR_SIZE];
  int error = 0;
  const std::uint64_t offset = CARD_RECORD_SECTOR_OFFSET;
  if (!ReadWhole(*m_Device, offset, sector, SECTOR_SIZE, error)) return Fail(CopyResult::READ_FAILED, error ? error : EIO);
  PlaceCardRecord(record.data(), sector);
  m_Holes.Forget();
  return WriteWhole(*m_Device, offset, sector, SECTOR_SIZE, error) ? true : Fail(CopyResult::WRITE_FAILED, error ? error : EIO);
}

// False when the card lists no clip (not formatted, or empty): then it has nothing to protect. A
// directory that cannot be read counts as listing clips.
bool CDeviceTarget::ListsClips() {
  std::uint8_t sector[SECTOR_SIZE];
  int error = 0;
  if (!ReadWhole(*m_Device, 0, sector, SECTOR_SIZE, error)) return true;
  std::vector<SlotInfo> slots;
  if (!DecodeDirectory(sector, m_TotalClusters, slots)) return false;
  for (const SlotInfo& slot : slots) {
    if (slot.length != 0) return true;
  }
  return false;
}

// first counts from the start of the chunk. Records that are zero on the device already are not
// rewritten and leave no entry in m_Written. When the run is not all zero, m_Scratch holds its old
// bytes: with first 3, count 4 and only record 5 non-zero, the loop finds it at two records into
// m_Scratch and writes that one alone.
bool CDeviceTarget::PutZeroRecords(const CopyChunk& chunk, std::int32_t first, std::int32_t count) {
  const std::size_t size = Bytes(count, CLOCK_RECORD_SIZE);
  bool readFailed = false;
  if (IsZeroOnDevice(m_Holes, chunk.UnitOffset(first), size, m_Scratch, readFailed)) return true;
  if (readFailed) return Fail(CopyResult::READ_FAILED, EIO);
  for (std::int32_t i = first; i < first + count; ++i) {
    const std::uint8_t* old = m_Scratch.data() + Bytes(i - first, CLOCK_RECORD_SIZE);
    if (IsAllZero(old, CLOCK_RECORD_SIZE)) continue;
    if (!Write(chunk.UnitOffset(i), ZERO_RECORD.data(), CLOCK_RECORD_SIZE, 1)) return false;
  }
  return true;
}

bool CDeviceTarget::Put(const CopyChunk& chunk) {
  if (chunk.kind != ChunkKind::CLOCK_RECORDS) {
    if (!WriteHashed(chunk.UnitOffset(0), chunk.bytes.data(), Bytes(chunk.count, CLUSTER_SIZE),
                     static_cast<std::uint32_t>(chunk.count), chunk.hash))
      return false;
  } else {
    // Runs of stored records are written as one; runs of zero records are checked first.
    for (std::int32_t i = 0; i < chunk.count;) {
      // Groups neighbours with the same zero flag: flags 0 0 1 1 1 0 become a write of two
      // records, a check of three and a write of one. A stored record lies in bytes at its own
      // index, zero records before it included.
      std::int32_t end = i + 1;
      while (end < chunk.count && chunk.IsZero(end) == chunk.IsZero(i)) ++end;
      bool done = chunk.IsZero(i) ? PutZeroRecords(chunk, i, end - i)
                                  : Write(chunk.UnitOffset(i), chunk.bytes.data() + Bytes(i, CLOCK_RECORD_SIZE),
                                          Bytes(end - i, CLOCK_RECORD_SIZE), static_cast<std::uint32_t>(end - i));
      if (!done) return false;
      i = end;
    }
  }
  // Counts zero records that needed no write as well, so the writing pass adds up to m_Units
  // whatever the card held before.
  m_Done += static_cast<std::uint32_t>(chunk.count);
  return true;
}

bool CDeviceTarget::Finish(const CardCopyPlan& plan, const std::atomic<bool>& abort) {
  std::uint8_t sector[SECTOR_SIZE];
  EncodePlanDirectory(plan, sector);
  // On a card the clusters the directory lists are on the medium before it is, since the card may be
  // pulled out at any moment. An image file is written as a file copy is, and made durable once at the
  // end: a flush in between would only wait for its disk twice.
  const bool image = m_Device->IsImageFile();
  if (!image && !m_Device->Flush()) return Fail(CopyResult::WRITE_FAILED, EIO);
  if (abort) return Fail(CopyResult::ABORTED);
  if (!Write(0, sector, SECTOR_SIZE, 1) || (!image && !m_Device->Flush()))
    return m_Result == CopyResult::PENDING ? Fail(CopyResult::WRITE_FAILED, EIO) : false;
  m_Done += 1;
  if (!Check(abort)) return false;
  // Whole and checked: the copy's mark goes (the card has no record of its own yet).
  if (!WriteRecord(CardRecordBytes{})) return false;
  if (!m_Device->Flush()) return Fail(CopyResult::WRITE_FAILED, EIO);
  m_Result = CopyResult::MATCHED;
  return true;
}

bool CDeviceTarget::Check(const std::atomic<bool>& abort) {
  m_Checking = true;
  // Without this the reads could be answered from memory and would say nothing about the medium.
  m_Device->ForgetCached();
  std::uint32_t writtenUnits = 0;
  for (const Written& written : m_Written) writtenUnits += written.units;
  // With m_Units 100 and 60 units written, 40 are credited at once and the other 60 range by range
  // below, so the bar still ends at 200.
  m_Done += m_Units > writtenUnits ? m_Units - writtenUnits : 0;  // nothing written there: nothing to check
  for (const Written& written : m_Written) {
    if (abort) return Fail(CopyResult::ABORTED);
    bool readFailed = false;
    if (!ReadBackMatches(*m_Device, written.offset, written.size, written.hash, m_Scratch, readFailed)) {
      return Fail(readFailed ? CopyResult::READ_FAILED : CopyResult::MISMATCH, readFailed ? EIO : 0);
    }
    m_Done += written.units;
  }
  return true;
}

// ---- a card file ----

CCardFileTarget::CCardFileTarget(IFiles& files, std::string path)
    : CCopyTarget(path), m_Path(std::move(path)), m_File(files) {}

CCardFileTarget::~CCardFileTarget() = default;  // an uncommitted file is thrown away

// Everything up to Finish is written through here, because m_Position is counted by hand and
// supplies the offsets of the parts. The part's CRC is continued from its last value, so a clip
// that arrives in several chunks ends with one CRC over all its bytes.
bool CCardFileTarget::Append(CardFilePart& part, const std::uint8_t* bytes, std::size_t size) {
  try {
    m_File.Write(bytes, size);
  } catch (const CFileException& error) {
    return Fail(CopyResult::FILE_FAILED, error.GetOsError());
  }
  part.crc = Crc32(bytes, size, part.crc);
  part.length += size;
  m_Position += size;
  return true;
}

CardFilePart& CCardFileTarget::ClipPart(int slot) {
  for (CardFilePart& part : m_Header.parts) {
    // The kind is compared too, since the fixed parts also have a slot field, which Begin leaves
    // unset.
    if (part.kind == CardPartKind::CLIP && part.slot == static_cast<std::uint32_t>(slot)) return part;
  }
  return m_Header.parts.back();  // the plan lists every slot a chunk names
}

bool CCardFileTarget::Begin(const CardCopyPlan& plan) {
  // EINVAL: the target is not a regular file, or is an open card.
  if (!m_File.OpenFile(m_Path, true)) return Fail(CopyResult::FILE_FAILED, errno);
  m_Header.parts.resize(CARD_FILE_FIXED_PARTS);
  m_Header.parts[0].kind = CardPartKind::DIRECTORY;
  m_Header.parts[1].kind = CardPartKind::BLANK_FRAME;
  m_Header.parts[2].kind = CardPartKind::CLOCK_MAP;
  m_Header.parts[3].kind = CardPartKind::CLOCK_RECORDS;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotInfo& info = plan.slotTable[static_cast<std::size_t>(slot)];
    if (info.length == 0) continue;
    CardFilePart part;
    part.kind = CardPartKind::CLIP;
    part.slot = static_cast<std::uint32_t>(slot);
    part.count = static_cast<std::uint32_t>(info.length);
    m_Header.parts.push_back(part);
  }
  m_ClockMap.assign(CLOCK_MAP_SIZE, 0);
  // The table's size follows from the number of parts, so every clip part must be in the header
  // before this point; a part added later would not fit the space reserved.
  std::vector<std::uint8_t> table(CardFileTableSize(m_Header.parts.size()), 0);  // written at the end
  // A throwaway part: the placeholder moves m_Position on, but its length and CRC must not count
  // for a real part.
  CardFilePart none;
  if (!Append(none, table.data(), table.size())) return false;
  std::uint8_t sector[SECTOR_SIZE];
  EncodePlanDirectory(plan, sector);
  m_Header.parts[0].offset = m_Position;
  return Append(m_Header.parts[0], sector, SECTOR_SIZE);
}

bool CCardFileTarget::Put(const CopyChunk& chunk) {
  const std::uint8_t* bytes = chunk.bytes.data();
  if (chunk.kind == ChunkKind::BLANK_FRAME) {
    // The blank frame has to come before the clock records, because this branch also fixes where
    // the map and the records after it begin.
    m_Header.parts[1].offset = m_Position;
    m_Header.parts[1].count = 1;
    if (!Append(m_Header.parts[1], bytes, CLUSTER_SIZE)) return false;
    // The map's place; its bytes are known at the end.
    m_Header.parts[2].offset = m_Position;
    CardFilePart none;
    if (!Append(none, m_ClockMap.data(), m_ClockMap.size())) return false;
    m_Header.parts[3].offset = m_Position;
  } else if (chunk.kind == ChunkKind::CLOCK_RECORDS) {
    for (std::int32_t i = 0; i < chunk.count; ++i) {
      // A zero record leaves only its clear bit in the map. With first 98 and flags 0 1 0, records
      // 98 and 100 are marked and stored back to back, and the count grows by two.
      if (chunk.IsZero(i)) continue;
      SetRecordStored(m_ClockMap.data(), chunk.first + i);
      ++m_Header.parts[3].count;
      if (!Append(m_Header.parts[3], bytes + Bytes(i, CLOCK_RECORD_SIZE), CLOCK_RECORD_SIZE)) return false;
    }
  } else {
    CardFilePart& part = ClipPart(chunk.slot);
    // A length of 0 marks the clip's first chunk; later ones only extend the part. A part is one
    // offset and one length, so a clip's chunks must arrive in order with no other clip's between
    // them.
    if (part.length == 0) part.offset = m_Position;
    if (!Append(part, bytes, Bytes(chunk.count, CLUSTER_SIZE))) return false;
  }
  m_Done += static_cast<std::uint32_t>(chunk.count);
  return true;
}

bool CCardFileTarget::Finish(const CardCopyPlan& plan, const std::atomic<bool>& abort) {
  if (abort) return Fail(CopyResult::ABORTED);
  CardFilePart& map = m_Header.parts[2];
  // Filled in by hand because the map's placeholder was appended to a throwaway part. This and
  // fileSize must be set before the header is encoded.
  map.length = m_ClockMap.size();
  map.count = m_Header.parts[3].count;
  map.crc = Crc32(m_ClockMap.data(), m_ClockMap.size());
  m_Header.fileSize = m_Position;
  std::vector<std::uint8_t> table = EncodeCardFileHeader(m_Header);
  try {
    // Both rewrites have exactly the size reserved for them, so no part moves and fileSize stays
    // right.
    m_File.Seek(map.offset);
    m_File.Write(m_ClockMap.data(), m_ClockMap.size());
    m_File.Seek(0);
    m_File.Write(table.data(), table.size());
  } catch (const CFileException& error) {
    return Fail(CopyResult::FILE_FAILED, error.GetOsError());
  }
  if (!m_File.Commit()) return Fail(CopyResult::FILE_FAILED, errno ? errno : EIO);
  // A card file is not read back, so both passes are credited together: with 100 units, m_Done
  // goes from 99 to 200.
  m_Done = 2 * CopyUnits(plan);
  m_Result = CopyResult::MATCHED;
  return true;
}
