// The card's raw layout: directory sector, clock area, blank frame (cluster -1), data area clusters.
#pragma once
#include <cstdint>

constexpr std::uint32_t SECTOR_SIZE = 512;
constexpr std::uint32_t CLUSTER_SECTORS = 282;
constexpr std::uint32_t CLUSTER_SIZE = 144384;  // 282 sectors: a DV frame and 384 trailer bytes
constexpr std::uint32_t CLOCK_RECORD_SIZE = 20480;  // 40 sectors
constexpr int CLOCK_RECORD_COUNT = 43200;            // every second of a twelve-hour dial
constexpr std::uint32_t BLANK_FRAME_SECTOR = 1728001;  // cluster -1, right after the clock area
constexpr std::uint32_t DATA_AREA_SECTOR = 1728283;    // cluster 0
constexpr std::uint64_t DATA_AREA_OFFSET = 884880896;  // 1728283 x 512
constexpr std::uint64_t CLOCK_AREA_OFFSET = 512;
constexpr int SLOT_COUNT = 9;  // slot 0 is the clock background, 1..8 ordinary clips
constexpr std::uint32_t CLIP_INFO_OFFSET = 144000;  // the clip info trailer inside a clip's first cluster
// The bytes after a cluster's DV frame (a title cluster's clip info, cluster -1's card record): all in
// the cluster's last sector, after the frame's last 128 bytes.
constexpr std::uint32_t CLUSTER_TRAILER_SIZE = CLUSTER_SIZE - CLIP_INFO_OFFSET;  // 384
constexpr std::uint32_t TRAILER_IN_LAST_SECTOR = CLIP_INFO_OFFSET % SECTOR_SIZE;  // 128
constexpr std::uint32_t MAX_CLIP_CLUSTERS = 8388608;  // the 23-bit length field

// Byte position of cluster c (c may be -1, the blank frame).
inline std::uint64_t ClusterOffset(std::int64_t cluster) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(DATA_AREA_OFFSET) + cluster * CLUSTER_SIZE);
}
// Number of the clock record of dial time h:m:s, in clock order.
inline int ClockRecordNumber(int hour, int minute, int second) { return hour * 3600 + minute * 60 + second; }
inline std::uint64_t ClockRecordOffset(int hour, int minute, int second) {
  return CLOCK_AREA_OFFSET + static_cast<std::uint64_t>(ClockRecordNumber(hour, minute, second)) * CLOCK_RECORD_SIZE;
}
// The directory stores a clip's start as a 32-bit sector number: clusters from this one on cannot be
// the start of a clip, so a larger card is used only up to here.
constexpr std::int32_t MAX_ADDRESSABLE_CLUSTERS = (0xFFFFFFFFu - DATA_AREA_SECTOR) / CLUSTER_SECTORS + 1;

// Data-area clusters of a card with sectorCount sectors (0 when too small), at most the addressable ones.
inline std::int32_t TotalClustersFor(std::uint64_t sectorCount) {
  if (sectorCount <= DATA_AREA_SECTOR) return 0;
  std::uint64_t clusters = (sectorCount - DATA_AREA_SECTOR) / CLUSTER_SECTORS;
  return clusters < MAX_ADDRESSABLE_CLUSTERS ? static_cast<std::int32_t>(clusters) : MAX_ADDRESSABLE_CLUSTERS;
}
// Capacity in MiB of a card with sectorCount sectors: its size, or on a card larger than the directory
// can address, the size up to the end of the last usable cluster.
inline std::uint32_t CapacityFor(std::uint64_t sectorCount) {
  std::uint64_t usable = DATA_AREA_SECTOR + static_cast<std::uint64_t>(MAX_ADDRESSABLE_CLUSTERS) * CLUSTER_SECTORS;
  return static_cast<std::uint32_t>(((sectorCount < usable ? sectorCount : usable) * SECTOR_SIZE) >> 20);
}
