#include "ops/TitleLength.h"

#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "clock/CPicture.h"
#include "ops/CRecoveryScanner.h"
#include "ops/TitleFrame.h"

namespace {
constexpr int DURATION_ROWS = 96;  // the duration is drawn from row 32, in 24-point letters

// False only when the card read failed; decoded says whether a picture came out of the frame.
bool ReadPicture(CDisk& disk, IFrameCodec& codec, std::int32_t cluster, std::vector<std::uint8_t>& buffer,
                 CPicture& picture, bool& decoded) {
  decoded = false;
  if (!disk.ReadCluster(cluster, buffer.data())) return false;
  picture.Create(DV_WIDTH, DV_HEIGHT);
  decoded = codec.DecodeDvFrame(buffer.data(), picture.GetBits()) == MEDIA_DONE;
  return true;
}

// Of the two lengths that share a middle frame, the one whose duration the title prints: compared
// only where the two durations differ (their last digits).
std::int32_t PrintedLength(ITextPainter& painter, const CPicture& title, const CPicture& middle, std::int32_t shorter) {
  CPicture candidates[2];
  for (int i = 0; i < 2; ++i) {
    candidates[i] = CPicture(middle, 0, 0, DV_WIDTH, DV_HEIGHT);
    DrawTitleDuration(painter, candidates[i], shorter + i);
  }
  std::int64_t distance[2] = {0, 0};
  for (int y = 0; y < DURATION_ROWS; ++y) {
    for (int x = 0; x < DV_WIDTH; ++x) {
      std::uint32_t a = candidates[0].GetPixel(x, y), b = candidates[1].GetPixel(x, y), t = title.GetPixel(x, y);
      if (((a ^ b) & 0xFFFFFF) == 0) continue;
      for (int shift = 0; shift < 24; shift += 8) {
        int channel = static_cast<int>((t >> shift) & 0xFF);
        distance[0] += std::abs(channel - static_cast<int>((a >> shift) & 0xFF));
        distance[1] += std::abs(channel - static_cast<int>((b >> shift) & 0xFF));
      }
    }
  }
  // Without a text painter both are the same picture: the longer keeps every frame of the clip.
  return distance[0] < distance[1] ? shorter : shorter + 1;
}
}  // namespace

std::int32_t FindTitledLength(CDisk& disk, IFrameCodec& codec, ITextPainter& painter, const FoundClip& clip,
                              const std::function<bool()>& stop) {
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
  CPicture title;
  bool decoded = false;
  if (clip.length < 3 || !ReadPicture(disk, codec, clip.start, buffer, title, decoded) || !decoded) return 0;
  int best = INT_MAX;
  std::int32_t bestFrame = -1;
  // Two pictures in turn: the best so far and the one being decoded into.
  CPicture bestPicture, picture;
  // Frames from the found middle on were the middle of a length the picture already refused.
  for (std::int32_t frame = 0; frame < (clip.length - 1) / 2; ++frame) {
    if (stop()) return 0;
    if (!ReadPicture(disk, codec, clip.start + 1 + frame, buffer, picture, decoded)) return 0;
    if (!decoded) continue;
    int distance = TitleBandDistance(title.GetBits(), picture.GetBits());
    if (distance < best) {
      best = distance;
      bestFrame = frame;
      std::swap(bestPicture, picture);
    }
  }
  if (bestFrame < 0 || best > SAME_PICTURE_DISTANCE) return 0;
  // Lengths 2m + 1 and 2m + 2 have frame m in the middle.
  return PrintedLength(painter, title, bestPicture, 2 * bestFrame + 1);
}
