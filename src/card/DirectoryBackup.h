// A directory backup: the directory sector of a card exactly as it was found, kept in a card file of
// one part so that a recovery that wrote a new directory can be undone. One writer, one reader.
//
// Layout: the card file header (magic "VINTCARD", version 1, part count 1, file size 608, checksum),
// one part entry (kind 6, slot 0, offset 96, length 512, count: the card's total clusters, CRC-32 of
// the sector), then the 512 bytes of the sector.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "card/CardFile.h"

constexpr std::size_t DIRECTORY_BACKUP_SIZE = CARD_FILE_HEADER_SIZE + CARD_FILE_PART_SIZE + SECTOR_SIZE;

// The whole file for sector 0 of a card with totalClusters clusters.
std::vector<std::uint8_t> EncodeDirectoryBackup(const std::uint8_t* sector, std::int32_t totalClusters);
// True when bytes (the file's first size bytes) begin a card file whose only part is a directory as
// found: such a file is read with DecodeDirectoryBackup, any other card file as a card copy.
bool IsDirectoryBackup(const std::uint8_t* bytes, std::size_t size);
// bytes: the first min(realSize, DIRECTORY_BACKUP_SIZE) bytes of a file of realSize bytes. On OK sector
// (SECTOR_SIZE bytes) and totalClusters are filled; DAMAGED for anything that does not check.
CardFileCheck DecodeDirectoryBackup(const std::uint8_t* bytes, std::size_t size, std::uint64_t realSize,
                                    std::uint8_t* sector, std::int32_t& totalClusters);
