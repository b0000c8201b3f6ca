/*
 * Gathers evidence from each data cluster's head and trailer, then judges the clips built from it.
 * Step comes first, called until it returns false; Finish then reads title and middle frames and
 * compares the titles with one another. m_Next is the cluster to scan, and m_HeadOf tells whether
 * m_Head already holds that cluster's head from the read before. A failed read sets m_Failed,
 * which stops both Step and Finish for good.
 */
#include "ops/CRecoveryScanner.h"

#include <cstdlib>
#include <cstring>

#include "ops/ReadBack.h"

namespace {
// The rows of a title frame between the number and duration at the top (drawn from row 32) and the
// name and date at the bottom (base lines at rows 480 and 544), with room for the letters' height.
constexpr int BAND_TOP = 96;
constexpr int BAND_BOTTOM = 440;
constexpr int BAND_STEP = 4;  // every fourth pixel of every fourth row is plenty for a likeness

// The buffer has full size even when decoding fails, so callers look at decoded before they use
// the pixels.
std::vector<std::uint32_t> DecodedPicture(IFrameCodec& codec, const std::uint8_t* frame, bool& decoded) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT);
  decoded = codec.DecodeDvFrame(frame, pixels.data()) == MEDIA_DONE;
  return pixels;
}

// Links each titled clip to the first earlier one with the same title hash. Clips already marked
// as copies are passed over as originals: if clips 0, 3 and 5 share a hash, both 3 and 5 get
// copyOf 0.
void MarkCopies(std::vector<FoundClip>& clips) {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!clips[i].titled || !clips[j].titled || clips[j].copyOf >= 0 ||
          clips[i].titleHash != clips[j].titleHash) {
        continue;
      }
      clips[i].copyOf = static_cast<int>(j);
      // This replaces a PICTURE doubt that CheckTitle may have set before.
      clips[i].doubt = ClipDoubt::COPY;
      // Of two copies that end apart, neither is sure to be the clip as it was written.
      if (clips[i].length != clips[j].length) clips[j].doubt = ClipDoubt::COPY;
      break;
    }
  }
}
}  // namespace

// Samples 86 rows (96 to 436) of 180 pixels, three channels each, so 46440 differences; the top
// byte of a pixel is ignored. The division drops the fraction: a mean of 12.9 returns 12.
int TitleBandDistance(const std::uint32_t* first, const std::uint32_t* second) {
  std::int64_t sum = 0;
  std::int64_t count = 0;
  for (int y = BAND_TOP; y < BAND_BOTTOM; y += BAND_STEP) {
    for (int x = 0; x < DV_WIDTH; x += BAND_STEP) {
      std::size_t i = static_cast<std::size_t>(y) * DV_WIDTH + x;
      for (int shift = 0; shift < 24; shift += 8) {
        sum += std::abs(static_cast<int>((first[i] >> shift) & 0xFF) - static_cast<int>((second[i] >> shift) & 0xFF));
      }
      count += 3;
    }
  }
  return static_cast<int>(sum / count);
}

// A disk that is not open gives a total of 0, so Step ends at once. m_Total must stay declared
// before m_Finder, which is built from it.
CRecoveryScanner::CRecoveryScanner(CDisk& disk, IFrameCodec& codec, CLog& log)
    : m_Disk(disk), m_Codec(codec), m_Log(log), m_Total(disk.m_Open ? disk.m_TotalClusters : 0), m_Finder(m_Total),
      m_Head(CLUSTER_HEAD_SIZE), m_Tail(SECTOR_SIZE + CLUSTER_HEAD_SIZE) {}

// Time is checked only after a cluster, so even a zero budget moves the scan on.
bool CRecoveryScanner::Step(std::chrono::milliseconds budget) {
  if (m_Failed || m_Next >= m_Total) return false;
  auto until = std::chrono::steady_clock::now() + budget;
  do {
    if (!ScanCluster()) {
      m_Failed = true;
      return false;
    }
  } while (m_Next < m_Total && std::chrono::steady_clock::now() < until);
  return m_Next < m_Total;
}

bool CRecoveryScanner::Read(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
  IBlockDevice* device = m_Disk.GetDevice();
  int error = 0;
  if (device && ReadWhole(*device, offset, buffer, size, error)) return true;
  m_Log.LogMessage("recovery scan: read at %llu failed, error: %d", static_cast<unsigned long long>(offset), error);
  return m_Disk.NoteFailure(false, error);
}

bool CRecoveryScanner::ScanCluster() {
  const std::int32_t cluster = m_Next;
  const std::uint64_t offset = ClusterOffset(cluster);
  IBlockDevice* device = m_Disk.GetDevice();
  if (!device) return false;
  // An image's unwritten clusters read as zeros: skip them all at once.
  std::uint64_t data = device->NextDataOffset(offset);
  // The division rounds down to the cluster that holds the data: from cluster 3, data starting
  // inside cluster 7 makes 7 the next one. With no data before the end, m_Total finishes the scan.
  if (data >= offset + CLUSTER_SIZE) {
    std::uint64_t first = (data - DATA_AREA_OFFSET) / CLUSTER_SIZE;
    m_Next = first < static_cast<std::uint64_t>(m_Total) ? static_cast<std::int32_t>(first) : m_Total;
    return true;
  }
  // Needed only for the first cluster and after a jump over a hole; otherwise the previous tail
  // read brought this head along.
  if (m_HeadOf != cluster && !Read(offset, m_Head.data(), CLUSTER_HEAD_SIZE)) return false;
  std::uint64_t lastSector = offset + CLUSTER_SIZE - SECTOR_SIZE;
  bool nextHead = cluster + 1 < m_Total;
  if (!Read(lastSector, m_Tail.data(), nextHead ? m_Tail.size() : SECTOR_SIZE)) return false;
  m_Finder.Add(cluster, ReadClusterEvidence(m_Head.data(), m_Tail.data() + TRAILER_IN_LAST_SECTOR));
  // Only after Add, because the evidence above still reads the current head from this buffer.
  if (nextHead) std::memcpy(m_Head.data(), m_Tail.data() + SECTOR_SIZE, CLUSTER_HEAD_SIZE);
  m_HeadOf = nextHead ? cluster + 1 : -1;
  m_Next = cluster + 1;
  return true;
}

// Returns false only when a read fails; a doubtful title is noted in the clip instead. Title and
// middle frame share one buffer, so the title is hashed and decoded before the second read
// overwrites it.
bool CRecoveryScanner::CheckTitle(FoundClip& clip, std::vector<std::uint8_t>& cluster) {
  if (!Read(ClusterOffset(clip.start), cluster.data(), CLUSTER_SIZE)) return false;
  clip.titleHash = HashBytes(cluster.data(), CLUSTER_SIZE);
  // The hash is already set, so copies are still found where frames cannot be decoded.
  if (!m_Codec.IsDirectX8Present()) return true;
  bool titleDecoded = false;
  std::vector<std::uint32_t> title = DecodedPicture(m_Codec, cluster.data(), titleDecoded);
  // For start 100 and length 51 this is 100 + 1 + 25 = 126.
  std::int32_t middle = clip.start + 1 + (clip.length - 1) / 2;
  if (!Read(ClusterOffset(middle), cluster.data(), CLUSTER_SIZE)) return false;
  bool middleDecoded = false;
  std::vector<std::uint32_t> frame = DecodedPicture(m_Codec, cluster.data(), middleDecoded);
  // A picture that cannot be decoded tells nothing either way.
  if (!titleDecoded || !middleDecoded) return true;
  int distance = TitleBandDistance(title.data(), frame.data());
  m_Log.LogMessage("recovery scan: the title at cluster %d is %d from its middle frame", clip.start, distance);
  if (distance > SAME_PICTURE_DISTANCE) clip.doubt = ClipDoubt::PICTURE;
  return true;
}

// Builds the result in a local scan, so the caller's stays untouched on failure.
bool CRecoveryScanner::Finish(RecoveryScan& scan) {
  if (m_Failed) return false;
  RecoveryScan found;
  found.totalClusters = m_Total;
  found.clips = m_Finder.Finish();
  found.dropped = m_Finder.Dropped();
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  for (FoundClip& clip : found.clips) {
    if (clip.titled && !CheckTitle(clip, cluster)) {
      m_Failed = true;
      return false;
    }
  }
  // Needs the hashes of all titled clips, so it waits until the loop is through.
  MarkCopies(found.clips);
  scan = std::move(found);
  return true;
}
