/*
 * Moves the bytes of one open card in whole units and sorts device failures into the few kinds the
 * user is told about. Clusters, sectors and clock records go through Seek, then Transfer, and Fail
 * sets m_Failure when one of them goes wrong. ReadFAT and WriteFAT carry the directory between
 * sector 0 and m_Slots; Format and ClearSlot change only the memory side, so WriteFAT must follow.
 * Opening comes first, since it supplies the cluster total ReadFAT needs.
 */
#include "card/CDisk.h"

#include <cerrno>
#include <cstring>

#include "app/ByteOrder.h"
#include "card/Directory.h"
#include "video/DvFrame.h"
#include "video/StoredResources.h"

namespace {
// What the system answers for a card that was taken out or stopped answering (a write-protected card
// answers EROFS, EPERM or EBADF instead).
// Unknown: only the card itself fails a flush of writes it accepted.
int FlushErrorOf(const IBlockDevice& device) { return device.FlushError() != 0 ? device.FlushError() : EIO; }

bool IsCardGone(int error) {
  return error == EIO || error == ENOMEDIUM || error == ENODEV || error == ENXIO || error == ENOTCONN;
}
}

CDisk::CDisk(IDriveAccess* drives, CLog* log) : m_Drives(drives), m_Log(log ? log : &m_NoLog) {}

CDisk::~CDisk() { Close(); }

int CDisk::Open(int n) {
  Close();
  if (!m_Drives) return OPEN_NO_CARD;
  std::unique_ptr<IBlockDevice> device;
  int result = m_Drives->OpenDrive(n + 1, device);
  // Only these two reasons reach the caller as they are; every other failure becomes OPEN_NO_CARD.
  if (result == OPEN_ACCESS_DENIED || result == OPEN_IN_USE) return result;
  if (result != OPEN_OK) return OPEN_NO_CARD;
  return OpenDevice(std::move(device), n);
}

int CDisk::OpenDevice(std::unique_ptr<IBlockDevice> device, int n) {
  Close();
  if (!device || !device->IsRemovable()) return OPEN_NO_CARD;
  std::uint64_t sectors = device->GetSectorCount();
  if (sectors == 0) return OPEN_NO_CARD;  // a reader without a medium
  m_Log->LogMessage("XP style used disk size: %d sectors", static_cast<int>(static_cast<std::uint32_t>(sectors)));
  m_TotalClusters = TotalClustersFor(sectors);
  m_Capacity = CapacityFor(sectors);
  m_SectorCount = sectors;
  m_Log->LogMessage("open disk: %d, total clusters: %d", n + 1, m_TotalClusters);
  m_Device = std::move(device);
  m_Open = true;
  m_Gone = false;
  // m_Slots may still hold the previous card's entries, so they count as stale until ReadFAT or
  // Format.
  m_DirectoryValid = false;
  ++m_DirectoryReads;
  return OPEN_OK;
}

void CDisk::Close() {
  m_Device.reset();
  m_Open = false;
}

// Clears the last failure before trying, so a success leaves NONE. A true result also proves that
// m_Device is set, which Transfer relies on.
bool CDisk::Seek(std::uint64_t offset, bool logged) {
  m_Failure = CardFailure::NONE;
  if (logged) {
    m_Log->LogMessage("seek: %08X:%08X", static_cast<unsigned>(offset >> 32), static_cast<unsigned>(offset & 0xFFFFFFFFu));
  }
  if (m_Device && m_Device->Seek(offset)) return true;
  return Fail(false);
}

// Succeeds only when the full size moved: 143872 of 144384 bytes is a failure even if the device
// call returned true. Leaves m_Failure alone; the caller reports to Fail.
bool CDisk::Transfer(bool write, std::uint8_t* buffer, std::size_t size, int& error) {
  std::size_t moved = 0;
  error = 0;
  bool called = write ? m_Device->Write(buffer, size, moved, error) : m_Device->Read(buffer, size, moved, error);
  return called && moved == size;
}

bool CDisk::SeekCluster(std::int32_t cluster) { return Seek(ClusterOffset(cluster), true); }

// A failed positioning is the read error; one failure is one message.
bool CDisk::ReadCluster(std::int32_t cluster, std::uint8_t* buffer) {
  int error = 0;
  bool positioned = SeekCluster(cluster);
  bool done = positioned && Transfer(false, buffer, CLUSTER_SIZE, error);
  m_Log->LogMessage("read cluster # %d: %d", cluster, done ? 1 : 0);
  if (positioned && !done) Fail(false);
  return done;
}

bool CDisk::WriteCluster(std::int32_t cluster, const std::uint8_t* buffer) {
  int error = 0;
  bool positioned = SeekCluster(cluster);
  bool done = positioned && Transfer(true, const_cast<std::uint8_t*>(buffer), CLUSTER_SIZE, error);
  m_Log->LogMessage("write cluster # %d: %d, error: %d", cluster, done ? 1 : 0, done ? 0 : error);
  // Only a failed transfer is noted here: after a failed seek, a second Fail would turn its read
  // error into a write error.
  if (positioned && !done) Fail(true, error);
  return done;
}

// True means the cluster was read, not that it holds clip info. A bad slot number returns false
// with no failure noted.
bool CDisk::ReadClipInfo(int slot, std::uint8_t* buffer) {
  m_Failure = CardFailure::NONE;
  if (slot < 0 || slot >= static_cast<int>(m_Slots.size())) return false;
  SlotInfo& info = m_Slots[static_cast<std::size_t>(slot)];
  bool done = ReadCluster(info.start, buffer);
  if (done && ReadLittle32(buffer + CLIP_INFO_OFFSET) == CLIP_INFO_MAGIC) {
    info.info = ReadClipInfoBytes(buffer + CLIP_INFO_OFFSET);
  } else {
    // Keeps info left from an earlier read from passing as this clip's.
    info.info.magic = 0;
  }
  return done;
}

bool CDisk::WriteBlankFrame() {
  m_Failure = CardFailure::NONE;
  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  if (blank.size() != FRAME_SIZE) {
    m_Log->LogMessage("CDisk::WriteBlankFrame(): blank frame missing");
    return false;
  }
  // The 384 bytes after the frame stay zero, which also wipes a card record kept there, so one
  // that must survive has to be written again afterwards.
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0);
  std::memcpy(cluster.data(), blank.data(), FRAME_SIZE);
  return WriteCluster(-1, cluster.data());
}

bool CDisk::ReadSectorAt(std::uint64_t offset, std::uint8_t* sector) {
  int error = 0;
  bool positioned = Seek(offset, false);  // notes its own failure
  bool done = positioned && Transfer(false, sector, SECTOR_SIZE, error);
  m_Log->LogMessage("read sector # %llu: %d", static_cast<unsigned long long>(offset / SECTOR_SIZE), done ? 1 : 0);
  if (positioned && !done) return Fail(false);
  return done;
}

bool CDisk::WriteSectorAt(std::uint64_t offset, const std::uint8_t* sector) {
  int error = 0;
  bool positioned = Seek(offset, false);
  bool done = positioned && Transfer(true, const_cast<std::uint8_t*>(sector), SECTOR_SIZE, error);
  m_Log->LogMessage("write sector # %llu: %d, error: %d", static_cast<unsigned long long>(offset / SECTOR_SIZE),
                    done ? 1 : 0, done ? 0 : error);
  if (positioned && !done) return Fail(true, error);
  return done;
}

bool CDisk::ReadCardRecord(std::uint8_t* bytes) {
  std::uint8_t sector[SECTOR_SIZE];
  if (!ReadSectorAt(CARD_RECORD_SECTOR_OFFSET, sector)) return false;
  std::memcpy(bytes, sector + CARD_RECORD_IN_SECTOR, CARD_RECORD_SIZE);
  return true;
}

// Reads the sector first because it also holds the end of the blank frame. After a failed write
// the flush is skipped, since Flush resets m_Failure and would lose the write's own failure.
bool CDisk::WriteCardRecord(const std::uint8_t* bytes) {
  std::uint8_t sector[SECTOR_SIZE];
  if (!ReadSectorAt(CARD_RECORD_SECTOR_OFFSET, sector)) return false;
  PlaceCardRecord(bytes, sector);
  return WriteSectorAt(CARD_RECORD_SECTOR_OFFSET, sector) && Flush();
}

// Dial time 1:02:03 is record 3723, at byte 512 + 3723 x 20480 = 76247552. Nothing checks the
// range here, so the hour must be 0 to 11.
bool CDisk::SeekClockRecord(int hour, int minute, int second) {
  return Seek(ClockRecordOffset(hour, minute, second), true);
}

bool CDisk::ReadClockRecord(int hour, int minute, int second, std::uint8_t* buffer) {
  int error = 0;
  bool positioned = SeekClockRecord(hour, minute, second);
  bool done = positioned && Transfer(false, buffer, CLOCK_RECORD_SIZE, error);
  m_Log->LogMessage("read clock file: %d", done ? 1 : 0);
  if (positioned && !done) Fail(false);
  return done;
}

bool CDisk::WriteClockRecord(int hour, int minute, int second, const std::uint8_t* buffer) {
  int error = 0;
  if (!SeekClockRecord(hour, minute, second)) {
    m_Log->LogMessage("write clock file: %d, error: %d", 0, 0);
    return false;  // the seek's read error; nothing more
  }
  bool done = Transfer(true, const_cast<std::uint8_t*>(buffer), CLOCK_RECORD_SIZE, error);
  m_Log->LogMessage("write clock file: %d, error: %d", done ? 1 : 0, done ? 0 : error);
  if (!done) Fail(true, error);
  return done;
}

// The table is marked invalid first, so every early return leaves it so. m_DirectoryUnreadable
// separates a sector that could not be read from one that does not decode.
bool CDisk::ReadFAT() {
  m_Failure = CardFailure::NONE;
  m_Log->LogMessage("CDisk::ReadFAT(): %d bytes", static_cast<int>(SECTOR_SIZE));
  m_DirectoryValid = false;
  m_DirectoryUnreadable = false;
  ++m_DirectoryReads;
  if (m_TotalClusters == 0 || !m_Device) return false;
  std::uint8_t sector[SECTOR_SIZE];
  int error = 0;
  if (!m_Device->Seek(0) || !Transfer(false, sector, SECTOR_SIZE, error)) {
    m_DirectoryUnreadable = true;
    return Fail(false);
  }
  if (!DecodeDirectory(sector, m_TotalClusters, m_Slots)) return false;
  UpdateFree();
  m_DirectoryValid = true;
  return true;
}

bool CDisk::WriteFAT() {
  m_Failure = CardFailure::NONE;
  if (m_Slots.size() != SLOT_COUNT || !m_Device) return false;
  std::uint8_t sector[SECTOR_SIZE];
  EncodeDirectory(m_Slots, sector);
  int error = 0;
  // Clusters the new directory refers to must be on the medium before it is.
  bool flushed = m_Device->Flush();
  // flushed tells which kind of step stopped the chain: after a failed flush the device is asked
  // for its error, otherwise error holds the transfer's. A failed seek leaves error 0, which Fail
  // does not take for a lost card.
  bool done = flushed && m_Device->Seek(0) && Transfer(true, sector, SECTOR_SIZE, error) &&
              (flushed = m_Device->Flush());
  m_Log->LogMessage("write FAT: %d, error: %d", done ? 1 : 0, done ? 0 : error);
  UpdateFree();
  // Only the card itself fails a flush of writes it accepted.
  if (!done) Fail(true, flushed ? error : FlushErrorOf(*m_Device));
  return done;
}

// Empties the table in memory only; the card keeps its old directory until WriteFAT.
void CDisk::Format() {
  m_Log->LogMessage("CDisk::Format()");
  m_Slots.assign(SLOT_COUNT, SlotInfo{});
  UpdateFree();
  m_DirectoryValid = true;
  ++m_DirectoryReads;
}

// Slots that claim more than the card holds give 0, not a negative count: 1200 used of 1000 gives
// 0.
void CDisk::UpdateFree() {
  std::int64_t used = 0;
  for (const SlotInfo& slot : m_Slots) used += slot.length;
  std::int64_t free = m_TotalClusters - used;
  m_FreeClusters = free > 0 ? static_cast<std::int32_t>(free) : 0;
}

// The slot must exist: the index is not checked, and m_Slots is empty before the first ReadFAT or
// Format. m_FreeClusters is unchanged until UpdateFree runs.
void CDisk::ClearSlot(int slot) {
  SlotInfo& info = m_Slots[static_cast<std::size_t>(slot)];
  info = SlotInfo{};
  info.loop = slot == 0 ? 1 : 0;
}

bool CDisk::Flush() {
  m_Failure = CardFailure::NONE;
  if (m_Device && m_Device->Flush()) return true;
  return Fail(true, m_Device ? FlushErrorOf(*m_Device) : EIO);
}

// Accepted writes must reach the medium before the cache is dropped. A failure of either step is
// noted as a read error and so never sets m_Gone.
bool CDisk::DropCache() {
  m_Failure = CardFailure::NONE;
  if (m_Device && m_Device->Flush() && m_Device->DropCache()) return true;
  return Fail(false);
}

// Returns false so that callers can return its result directly. Only a write can declare the card
// gone: EIO on a write gives GONE, on a read READ. After that each failure is NONE until
// OpenDevice clears m_Gone.
bool CDisk::Fail(bool write, int error) {
  if (m_Gone) {
    m_Failure = CardFailure::NONE;  // told once already
  } else if (write && IsCardGone(error)) {
    m_Gone = true;
    m_Failure = CardFailure::GONE;
  } else {
    m_Failure = write ? CardFailure::WRITE : CardFailure::READ;
  }
  return false;
}
