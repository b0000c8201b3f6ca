/*
 * Follows the byte position on a wrapped device, so that each complete write enters a ledger under
 * its offset with size and CRC-32. Device and drive access share the ledger, so the record
 * outlives the device, while its device pointer is good only as long as that device exists.
 */
#include "ops/CWriteLedger.h"

#include "app/Crc32.h"

void CWriteLedger::Record(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
  m_Writes[offset] = {static_cast<std::uint32_t>(size), Crc32(bytes, size)};
}

CLedgerDevice::CLedgerDevice(std::unique_ptr<IBlockDevice> inner, std::shared_ptr<CWriteLedger> ledger)
    : CBlockDeviceFilter(std::move(inner)), m_Ledger(std::move(ledger)) {
  m_Ledger->m_Device = m_Inner.get();
}

CLedgerDevice::~CLedgerDevice() {
  // Cleared only while it still names this device, so a later device's entry would survive.
  if (m_Ledger->m_Device == m_Inner.get()) m_Ledger->m_Device = nullptr;
}

bool CLedgerDevice::Seek(std::uint64_t offset) {
  m_Position = offset;
  return m_Inner->Seek(offset);
}

bool CLedgerDevice::Read(void* buffer, std::size_t size, std::size_t& moved, int& error) {
  bool done = m_Inner->Read(buffer, size, moved, error);
  m_Position += moved;
  return done;
}

bool CLedgerDevice::Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) {
  bool done = m_Inner->Write(buffer, size, moved, error);
  // A short write has failed already; only what the card accepted whole is checked later.
  if (done && moved == size) m_Ledger->Record(m_Position, static_cast<const std::uint8_t*>(buffer), size);
  m_Position += moved;
  return done;
}

// A failed open leaves m_Last as it was, so LastLedger still gives the former ledger.
int CLedgerDriveAccess::OpenDrive(int physicalDrive, std::unique_ptr<IBlockDevice>& device) {
  std::unique_ptr<IBlockDevice> inner;
  int result = m_Inner.OpenDrive(physicalDrive, inner);
  if (result != OPEN_OK || !inner) return result;
  m_Last = std::make_shared<CWriteLedger>();
  device = std::make_unique<CLedgerDevice>(std::move(inner), m_Last);
  return result;
}
