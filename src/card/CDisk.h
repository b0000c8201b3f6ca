// The card: an open removable drive moved in whole units (directory sector, clusters, clock records),
// with the in-memory slot table and the size figures. A transfer that fails returns false and leaves
// GetFailure() saying which message the caller owes the user.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Log.h"
#include "card/CardLayout.h"
#include "card/CardRecord.h"
#include "card/ClipInfo.h"
#include "card/IBlockDevice.h"

struct SlotInfo {
  std::int32_t length = 0;  // clusters, title frame included; 0 = empty
  std::int32_t start = 0;   // first cluster in the data area
  std::int32_t loop = 0;    // 0/1
  ClipInfo info;
};

// What a failed transfer was to the user: a read error (10015; a failed positioning counts as one), a
// write error (10016), or the card taken out or failed (10202; after that the card is gone and its
// later failures are NONE, told once already). NONE also when the call failed for another reason (no
// device, a directory that does not decode) or did not fail.
enum class CardFailure { NONE, READ, WRITE, GONE };

class CDisk {
public:
  // drives: how physical drives are opened (not owned; may be null, then nothing opens). log: where
  // the transfers are logged (not owned; null: nowhere).
  explicit CDisk(IDriveAccess* drives = nullptr, CLog* log = nullptr);
  virtual ~CDisk();
  CDisk(const CDisk&) = delete;
  CDisk& operator=(const CDisk&) = delete;

  void SetDriveAccess(IDriveAccess* drives) { m_Drives = drives; }
  IDriveAccess* GetDriveAccess() const { return m_Drives; }
  // Opens physical drive n + 1 (n = 0..14). OPEN_OK, OPEN_NO_CARD, OPEN_ACCESS_DENIED or OPEN_IN_USE.
  int Open(int n);
  // Uses an already opened device (tests, tools). Same figures as Open.
  int OpenDevice(std::unique_ptr<IBlockDevice> device, int n);
  void Close();

  bool ReadFAT();
  bool WriteFAT();
  void Format();
  void UpdateFree();
  void ClearSlot(int slot);

  bool SeekCluster(std::int32_t cluster);
  bool ReadCluster(std::int32_t cluster, std::uint8_t* buffer);         // CLUSTER_SIZE bytes
  bool WriteCluster(std::int32_t cluster, const std::uint8_t* buffer);  // CLUSTER_SIZE bytes
  bool ReadClipInfo(int slot, std::uint8_t* buffer);                    // CLUSTER_SIZE bytes
  bool WriteBlankFrame();
  // One sector at a byte offset (a multiple of SECTOR_SIZE), for checks of the medium itself and for
  // putting back what they changed.
  bool ReadSectorAt(std::uint64_t offset, std::uint8_t* sector);
  bool WriteSectorAt(std::uint64_t offset, const std::uint8_t* sector);
  // The card's own record after the blank frame (CARD_RECORD_SIZE bytes), read from and written into
  // its sector; the blank frame's part of that sector is kept. Writing flushes.
  bool ReadCardRecord(std::uint8_t* bytes);
  bool WriteCardRecord(const std::uint8_t* bytes);
  bool SeekClockRecord(int hour, int minute, int second);
  bool ReadClockRecord(int hour, int minute, int second, std::uint8_t* buffer);         // CLOCK_RECORD_SIZE
  bool WriteClockRecord(int hour, int minute, int second, const std::uint8_t* buffer);  // CLOCK_RECORD_SIZE
  // Makes every write so far durable; a write error on failure.
  bool Flush();
  // Flush, then make the next reads come from the medium, not from the system's cache.
  bool DropCache();
  // Set by every transfer call above: what its failure was, NONE after a success.
  CardFailure GetFailure() const { return m_Failure; }
  // The failure of a transfer made outside these calls (through GetDevice): error (errno) tells a card
  // that was taken out or failed from a write-protected one. Returns false.
  bool NoteFailure(bool write, int error = 0) { return Fail(write, error); }
  // The open device itself, for whole-card copies that move its bytes on worker threads and report
  // failures themselves; null when closed.
  IBlockDevice* GetDevice() const { return m_Device.get(); }

  // Read directly by the window's code, as the card object's fields.
  bool m_Open = false;
  bool m_DirectoryValid = false;
  bool m_DirectoryUnreadable = false;  // the last ReadFAT could not read sector 0
  bool m_Gone = false;                // a transfer found the card taken out or failed; cleared by Open
  std::uint32_t m_Capacity = 0;       // MiB
  std::uint64_t m_SectorCount = 0;    // as the device reported it when opened
  std::int32_t m_TotalClusters = 0;
  std::int32_t m_FreeClusters = 0;
  std::vector<SlotInfo> m_Slots;      // empty until the first ReadFAT or Format, then SLOT_COUNT
  // Counts every open, ReadFAT and Format: a view can tell a directory it has not seen yet.
  std::uint64_t m_DirectoryReads = 0;

private:
  bool Seek(std::uint64_t offset, bool logged);
  bool Transfer(bool write, std::uint8_t* buffer, std::size_t size, int& error);
  bool Fail(bool write, int error = 0);

  IDriveAccess* m_Drives;
  CLog m_NoLog;
  CLog* m_Log;
  std::unique_ptr<IBlockDevice> m_Device;
  CardFailure m_Failure = CardFailure::NONE;
};
