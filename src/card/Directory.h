// The directory sector: nine big-endian 8-byte entries, then 0xFF. One reader, one writer.
#pragma once
#include <cstdint>
#include <vector>

#include "card/CDisk.h"

constexpr std::size_t DIRECTORY_ENTRY_SIZE = 8;

// Builds sector 0 (SECTOR_SIZE bytes) from nine slots.
void EncodeDirectory(const std::vector<SlotInfo>& slots, std::uint8_t* sector);
// Validates sector 0 against totalClusters with the running budget; on success fills nine slots
// (ClipInfo copies zero) and returns true. On failure slots is left as it was.
bool DecodeDirectory(const std::uint8_t* sector, std::int32_t totalClusters, std::vector<SlotInfo>& slots);
