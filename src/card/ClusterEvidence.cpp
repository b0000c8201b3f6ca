/*
 * Sorts a cluster by its trailer first and its head second: any nonzero trailer byte makes it
 * TITLE or FOREIGN even if the head holds a DV frame. Only a zero trailer lets the frame test run,
 * and failing that leaves the default BLANK.
 */
#include "card/ClusterEvidence.h"

#include <algorithm>
#include <cstring>

#include "video/DvFrame.h"

namespace {
bool IsZero(const std::uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}
}  // namespace

bool ReadTitleTrailer(const std::uint8_t* trailer, ClipInfo& info) {
  ClipInfo read = ReadClipInfoBytes(trailer);
  if (!read.IsValid() || read.month > 12 || read.day > 31) return false;
  // Written back, the fields must give the very bytes: nothing but the fields is set.
  std::uint8_t again[CLIP_INFO_SIZE];
  // The comparison fails for an unterminated name, whose last byte the reader zeroes, and for
  // anything in the day-of-week field.
  WriteClipInfo(read, again);
  if (std::memcmp(again, trailer, CLIP_INFO_SIZE) != 0) return false;
  if (!IsZero(trailer + CLIP_INFO_SIZE, CLUSTER_TRAILER_SIZE - CLIP_INFO_SIZE)) return false;
  info = read;
  return true;
}

ClusterEvidence ReadClusterEvidence(const std::uint8_t* head, const std::uint8_t* trailer) {
  ClusterEvidence evidence;
  if (!IsZero(trailer, CLUSTER_TRAILER_SIZE)) {
    evidence.kind = ReadTitleTrailer(trailer, evidence.info) ? ClusterKind::TITLE : ClusterKind::FOREIGN;
  } else if (IsDvFrame(head)) {
    evidence.kind = ClusterKind::FRAME;
    evidence.time = ReadDvRecordingTime(head);
  }
  return evidence;
}
