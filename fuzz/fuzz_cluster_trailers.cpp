// The recovery's reading of a card's clusters: random trailers, frame tests, time code packs and
// unwritten holes, cluster after cluster, through the evidence reader and the clip finder; every clip
// found must lie on the card, apart from the others. The same bytes go through the directory backup
// reader, which gives back exactly what its writer makes or refuses.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "card/CClipFinder.h"
#include "card/DirectoryBackup.h"

namespace {
// One cluster per record: a control byte, a time code pack's four bytes, the trailer's first 88.
constexpr std::size_t RECORD_SIZE = 1 + 4 + CLIP_INFO_SIZE;
constexpr std::size_t TIME_CODE_AT = 80 + 3 + 3;  // the first pack of subcode block 1

void CheckBackupReader(const std::uint8_t* data, std::size_t size) {
  std::uint8_t sector[SECTOR_SIZE];
  std::int32_t clusters = 0;
  std::size_t read = std::min(size, DIRECTORY_BACKUP_SIZE);
  if (DecodeDirectoryBackup(data, read, size, sector, clusters) != CardFileCheck::OK) return;
  std::vector<std::uint8_t> again = EncodeDirectoryBackup(sector, clusters);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
}

void CheckClips(const std::vector<FoundClip>& clips, std::int32_t total) {
  if (clips.size() > MAX_FOUND_CLIPS) std::abort();
  std::int32_t end = 0;
  for (const FoundClip& clip : clips) {
    if (clip.start < end || clip.length < 2 || clip.start + clip.length > total) std::abort();
    if (clip.titled != clip.info.IsValid()) std::abort();
    end = clip.start + clip.length;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckBackupReader(data, size);
  std::size_t records = size / RECORD_SIZE;
  std::vector<std::uint8_t> head(CLUSTER_HEAD_SIZE, 0xFF);
  std::vector<std::uint8_t> trailer(CLUSTER_TRAILER_SIZE);
  // Room for the records and the holes between them.
  const std::int32_t total = static_cast<std::int32_t>(records * 4 + 1);
  CClipFinder finder(total);
  std::int32_t cluster = 0;
  for (std::size_t r = 0; r < records; ++r) {
    const std::uint8_t* record = data + r * RECORD_SIZE;
    std::uint8_t control = record[0];
    cluster += (control >> 3) & 3;  // clusters passed over: unwritten
    std::fill(trailer.begin(), trailer.end(), 0);
    switch (control & 3) {
      case 0: break;
      case 1: std::memcpy(trailer.data(), record + 5, CLIP_INFO_SIZE); break;
      case 2:  // a title trailer's magic, so that what follows it is tried
        std::memcpy(trailer.data(), record + 5, CLIP_INFO_SIZE);
        trailer[0] = 0x20, trailer[1] = 0xA5, trailer[2] = 0x64, trailer[3] = 0x5A;
        break;
      default:
        for (std::size_t i = 0; i < trailer.size(); ++i) trailer[i] = record[5 + i % CLIP_INFO_SIZE];
    }
    head[4320] = (control & 4) ? 0x7F : 0;
    head[4323] = (control & 4) ? 0x50 : 0;
    head[TIME_CODE_AT] = (control & 32) ? 0x13 : 0xFF;
    std::memcpy(head.data() + TIME_CODE_AT + 1, record + 1, 4);
    ClusterEvidence evidence = ReadClusterEvidence(head.data(), trailer.data());
    if (evidence.kind == ClusterKind::TITLE) {
      std::uint8_t written[CLIP_INFO_SIZE];
      WriteClipInfo(evidence.info, written);
      if (std::memcmp(written, trailer.data(), CLIP_INFO_SIZE) != 0) std::abort();
    }
    finder.Add(cluster, evidence);
    ++cluster;
  }
  CheckClips(finder.Finish(), total);
  return 0;
}
