// What one data-area cluster says about the clips of a card whose directory is lost: a title cluster
// carries a clip info trailer, a frame of a clip passes the DV frame test and has a zero trailer. Read
// from a cluster's first sectors and its trailer only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "card/CardLayout.h"
#include "card/ClipInfo.h"
#include "video/DvRecordingTime.h"

// Sectors 0 to 8 of a cluster: the packs of the first DIF sequence and the bytes of the DV frame test.
constexpr std::size_t CLUSTER_HEAD_SIZE = 9 * SECTOR_SIZE;

enum class ClusterKind {
  BLANK,    // no DV frame and a zero trailer: never written, or not video
  FRAME,    // a DV frame with a zero trailer: a frame of some clip
  TITLE,    // a clip info trailer: the first cluster of a clip
  FOREIGN,  // a trailer that is neither zero nor clip info
};

struct ClusterEvidence {
  ClusterKind kind = ClusterKind::BLANK;
  ClipInfo info;          // TITLE
  DvRecordingTime time;   // FRAME
};

// head: CLUSTER_HEAD_SIZE bytes from the start of the cluster; trailer: CLUSTER_TRAILER_SIZE bytes.
ClusterEvidence ReadClusterEvidence(const std::uint8_t* head, const std::uint8_t* trailer);
// True when trailer is a clip info trailer as this program writes one: the magic, a terminated name,
// a calendar-shaped date, and zeros in every other byte.
bool ReadTitleTrailer(const std::uint8_t* trailer, ClipInfo& info);
