// A record of what an operation wrote to the card, kept as a fingerprint per written unit, so that the
// card can be read back afterwards and compared (a card that claims more room than it has loses or
// misplaces writes without any error).
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "card/CBlockDeviceFilter.h"

struct LedgerEntry {
  std::uint32_t size = 0;  // bytes
  std::uint32_t crc = 0;   // CRC-32 of the bytes last written there
};

class CWriteLedger {
public:
  // The last write at each byte offset; the card's units never overlap partly.
  const std::map<std::uint64_t, LedgerEntry>& Writes() const { return m_Writes; }
  void Record(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
  void Clear() { m_Writes.clear(); }
  // The device the writes went to while it is open, else null. Reads through it bypass the ledger.
  IBlockDevice* Device() const { return m_Device; }

private:
  friend class CLedgerDevice;
  std::map<std::uint64_t, LedgerEntry> m_Writes;
  IBlockDevice* m_Device = nullptr;
};

// Passes everything to the inner device and records each complete write in the ledger.
class CLedgerDevice : public CBlockDeviceFilter {
public:
  CLedgerDevice(std::unique_ptr<IBlockDevice> inner, std::shared_ptr<CWriteLedger> ledger);
  ~CLedgerDevice() override;

  bool Seek(std::uint64_t offset) override;
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;

private:
  std::shared_ptr<CWriteLedger> m_Ledger;
  std::uint64_t m_Position = 0;
};

// Opens drives through another IDriveAccess (not owned) and gives each opened device a fresh ledger;
// the ledger of the last one opened is the current card's.
class CLedgerDriveAccess : public IDriveAccess {
public:
  explicit CLedgerDriveAccess(IDriveAccess& inner) : m_Inner(inner) {}
  int OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) override;
  std::shared_ptr<CWriteLedger> LastLedger() const { return m_Last; }

private:
  IDriveAccess& m_Inner;
  std::shared_ptr<CWriteLedger> m_Last = std::make_shared<CWriteLedger>();
};
