// What CDisk needs from a physical drive or an image file standing for one. The platform implements it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class IBlockDevice {
public:
  virtual ~IBlockDevice() = default;
  // Removable media (a card). A fixed disk is never used as a card.
  virtual bool IsRemovable() const = 0;
  // Size in 512-byte sectors; 0 when the query fails or no medium is present.
  virtual std::uint64_t GetSectorCount() const = 0;
  // Absolute positioning in bytes. False on failure.
  virtual bool Seek(std::uint64_t offset) = 0;
  // One synchronous transfer at the current position. moved receives the bytes transferred and error
  // the system error code (0 when none). The result is false when the call itself failed.
  virtual bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) = 0;
  virtual bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) = 0;
  // Makes every write so far durable on the medium. False on failure.
  virtual bool Flush() = 0;
  // The system error code of the last failed Flush (a write it sent on may have failed); 0 unknown.
  virtual int FlushError() const { return 0; }
  // Forgets data the system keeps in memory for the device, so that the next reads come from the
  // medium itself (checking what a card really holds). Call after Flush. False on failure.
  virtual bool DropCache() { return true; }

  // The first offset at or after offset that may hold anything but zeros (the end of a hole of an
  // image file); devices that cannot tell answer offset. Lets whole-card copies skip unwritten areas.
  virtual std::uint64_t NextDataOffset(std::uint64_t offset) { return offset; }
  // Drops cached copies of flushed data, so that the next reads come from the medium (read-back
  // checks). Devices without such a cache, and image files, do nothing.
  virtual void ForgetCached() {}
  // An image file standing for a card: it cannot be pulled out, and the file system decides the order
  // in which its writes reach the disk, so flushing between writes orders nothing a copy relies on.
  virtual bool IsImageFile() const { return false; }
};

// Results of IDriveAccess::OpenDrive and CDisk::Open.
constexpr int OPEN_OK = 0;
constexpr int OPEN_NO_CARD = 1;
constexpr int OPEN_ACCESS_DENIED = 2;
constexpr int OPEN_IN_USE = 3;  // another program holds the card

// What listing a drive learns without holding it: an OpenDrive result and, for OPEN_OK, the size.
struct DriveProbe {
  int result = OPEN_NO_CARD;
  std::uint64_t sectors = 0;
};

// Opens physical drives by number (drive 0 is the system disk and is never asked for).
class IDriveAccess {
public:
  virtual ~IDriveAccess() = default;
  // OPEN_OK with device set, OPEN_NO_CARD, OPEN_ACCESS_DENIED or OPEN_IN_USE.
  virtual int OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) = 0;
  // Lists a drive for the card list: a card only read, never written, locked or unmounted, and asked
  // of the desktop's disk service without a password where it can tell. By default an open and close.
  virtual DriveProbe ProbeDrive(int physicalDrive) {
    std::unique_ptr<IBlockDevice> device;
    DriveProbe probe;
    probe.result = OpenDrive(physicalDrive, device);
    if (probe.result != OPEN_OK) return probe;
    probe.sectors = device->IsRemovable() ? device->GetSectorCount() : 0;
    if (probe.sectors == 0) probe.result = OPEN_NO_CARD;
    return probe;
  }
  // A refusal may be lifted without a restart (a password prompt that was dismissed or refused can
  // be answered at the next try), so Refresh stays available after the missing-rights message.
  virtual bool RetriesAfterDenial() const { return false; }
};
