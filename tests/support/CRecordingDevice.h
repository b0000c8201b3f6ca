// Power-cut simulation: a device that records every write in order, and an overlay that shows the
// card as it would be had the power failed after the first k of those writes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "card/CBlockDeviceFilter.h"

struct RecordedWrite {
  std::uint64_t offset;
  std::vector<std::uint8_t> bytes;
  std::size_t flushesBefore = 0;  // flushes the device had seen when this write was made
};

// Passes everything to the inner device and keeps a copy of each write and a count of the flushes.
class CRecordingDevice : public CBlockDeviceFilter {
public:
  explicit CRecordingDevice(std::unique_ptr<IBlockDevice> inner) : CBlockDeviceFilter(std::move(inner)) {}
  std::vector<RecordedWrite>& Writes() { return *m_Writes; }
  std::shared_ptr<std::vector<RecordedWrite>> SharedWrites() { return m_Writes; }
  std::shared_ptr<std::size_t> SharedFlushCount() { return m_Flushes; }

  bool Seek(std::uint64_t offset) override { m_Position = offset; return m_Inner->Seek(offset); }
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Flush() override;

private:
  std::shared_ptr<std::vector<RecordedWrite>> m_Writes = std::make_shared<std::vector<RecordedWrite>>();
  std::shared_ptr<std::size_t> m_Flushes = std::make_shared<std::size_t>(0);
  std::uint64_t m_Position = 0;
};

// The base device (the card before the operation) with the first count recorded writes laid over it.
// Reads see the overlay; writes go to the overlay too, never to the base. The base and the recorded
// writes must outlive the overlay (they are not copied, so many prefixes of a long record stay cheap).
class COverlayDevice : public IBlockDevice {
public:
  COverlayDevice(IBlockDevice& base, const std::vector<RecordedWrite>& writes, std::size_t count);

  bool IsRemovable() const override { return m_Base.IsRemovable(); }
  std::uint64_t GetSectorCount() const override { return m_Base.GetSectorCount(); }
  bool Seek(std::uint64_t offset) override { m_Position = offset; return true; }
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Flush() override { return true; }

private:
  IBlockDevice& m_Base;
  const std::vector<RecordedWrite>& m_Recorded;
  std::size_t m_Count;
  std::vector<RecordedWrite> m_Own;  // writes made through the overlay itself
  std::uint64_t m_Position = 0;
};
