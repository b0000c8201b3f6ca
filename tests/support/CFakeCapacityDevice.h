// A counterfeit card: it claims the inner device's full size but keeps only the bytes below
// realBytes. Writes beyond succeed and are lost; until DropCache they are still served from a cache,
// as the system's page cache would serve them, so only a read from the medium shows the loss.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "card/CBlockDeviceFilter.h"

class CFakeCapacityDevice : public CBlockDeviceFilter {
public:
  CFakeCapacityDevice(std::unique_ptr<IBlockDevice> inner, std::uint64_t realBytes)
      : CBlockDeviceFilter(std::move(inner)), m_RealBytes(realBytes) {}
  bool Seek(std::uint64_t offset) override;
  bool Read(void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool Write(const void* buffer, std::size_t size, std::size_t& moved, int& error) override;
  bool DropCache() override;
  // The lost writes and the made-up bytes are not the inner device's: its holes say nothing here.
  std::uint64_t NextDataOffset(std::uint64_t offset) override { return offset; }

private:
  std::uint64_t m_RealBytes;
  std::uint64_t m_Position = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> m_Cache;  // lost writes, by offset
};
