/*
 * Makes the first cluster of a clip from its middle frame. RenderTitleFrame decodes that frame,
 * draws the texts on it and encodes it again; WriteUntitledFrame takes it as it is. Both share the
 * same path: TitleSlot decides whether the cluster may be written, ReadTitleSource fills a
 * cluster-sized buffer, PutTrailer sets the bytes after the frame, and WriteTitleCluster writes
 * and flushes. The card is not written before that last step, so an earlier failure leaves the old
 * cluster in place.
 */
#include "ops/TitleFrame.h"

#include <cstring>
#include <vector>

#include "card/SlotOverlap.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/ITextPainter.h"
#include "ops/SlotViews.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"
#include "video/StoredResources.h"

namespace {
constexpr const char* TITLE_FACE = "Arial";
constexpr int NUMBER_SIZE = 320;  // tenths of a point
constexpr int TEXT_SIZE = 240;

// The frame the title is made from: the clip's middle frame. A clip without frames has none, so it
// gets the blank frame instead of whatever lies in the cluster after it.
bool ReadTitleSource(CCardSession& session, const SlotInfo& info, std::uint8_t* buffer) {
  if (info.length >= 2) {
    // The frames start one cluster after the title. With length 101 there are 100 frames and the
    // one at index 50 is taken; with length 2 it is the only frame, index 0. The index stays
    // inside the clip for every length from 2 up.
    return session.m_Disk.ReadCluster(info.start + 1 + (info.length - 1) / 2, buffer) || session.ReportCardFailure();
  }
  std::span<const std::uint8_t> blank = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  // The copy below takes exactly FRAME_SIZE bytes, so a resource of another size cannot be used.
  if (blank.size() != FRAME_SIZE) return false;
  std::memcpy(buffer, blank.data(), FRAME_SIZE);
  return true;
}

void DrawTitleTexts(CServices& services, CPicture& picture, int slot, const SlotInfo& info) {
  auto draw = [&](int size, int x, int y, int alignment, const std::string& text) {
    services.painter->DrawOutlinedText(picture, TITLE_FACE, size, x, y, alignment, TEXT_WHITE, TEXT_BLACK, text);
  };
  // The clock background carries no number, but its duration is drawn like that of the other
  // slots.
  if (slot != 0) draw(NUMBER_SIZE, 32, 32, TEXT_ALIGN_TOP_LEFT, std::to_string(slot));
  DrawTitleDuration(*services.painter, picture, info.length);
  if (!info.info.IsValid()) return;
  draw(TEXT_SIZE, 360, 480, TEXT_ALIGN_BASELINE_CENTRE, info.info.GetName());
  draw(TEXT_SIZE, 360, 544, TEXT_ALIGN_BASELINE_CENTRE,
       FormatClipDate(*services.dates, info.info.year, info.info.month, info.info.day));
}
}  // namespace

// FindTitledLength draws candidate durations with this same method and compares them with a title
// read from the card. A change of face, size or place would keep it from matching titles already
// written, and the text must stay within the top rows it compares.
void DrawTitleDuration(ITextPainter& painter, CPicture& picture, std::int32_t length) {
  painter.DrawOutlinedText(picture, TITLE_FACE, TEXT_SIZE, 688, 32, TEXT_ALIGN_TOP_RIGHT, TEXT_WHITE, TEXT_BLACK,
                           FormatTime(length - 1));
}

namespace {
// The slot, when it holds a clip whose first cluster no other listed clip claims.
const SlotInfo* TitleSlot(CDisk& disk, int slot) {
  if (slot < 0 || slot >= static_cast<int>(disk.m_Slots.size())) return nullptr;
  const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
  // Two listed clips can claim the same cluster on a damaged card; a title written there would
  // destroy a frame of the other clip.
  if (info.length == 0 || IsClusterOfOtherSlot(disk.m_Slots, slot, info.start)) return nullptr;
  return &info;
}

// The bytes after the frame: the clip info or zeros, never the source cluster's bytes.
void PutTrailer(const SlotInfo& info, std::uint8_t* buffer) {
  std::memset(buffer + FRAME_SIZE, 0, CLUSTER_SIZE - FRAME_SIZE);
  if (info.info.IsValid()) WriteClipInfo(info.info, buffer + CLIP_INFO_OFFSET);
}

TitleResult WriteTitleCluster(CCardSession& session, const SlotInfo& info, const std::uint8_t* buffer) {
  CDisk& disk = session.m_Disk;
  // A write counts only once the flush has succeeded as well; a failure of either is reported as a
  // card failure.
  if (disk.WriteCluster(info.start, buffer) && disk.Flush()) return TitleResult::WRITTEN;
  session.ReportCardFailure();
  return TitleResult::CARD_FAILED;
}
}  // namespace

TitleResult RenderTitleFrame(CCardSession& session, int slot) {
  CDisk& disk = session.m_Disk;
  const SlotInfo* info = TitleSlot(disk, slot);
  if (!info) return TitleResult::NOT_BUILT;

  std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0);
  if (!ReadTitleSource(session, *info, buffer.data())) return TitleResult::CARD_FAILED;
  CPicture picture;
  picture.Create(DV_WIDTH, DV_HEIGHT);
  IFrameCodec& codec = *session.Services().codec;
  if (codec.DecodeDvFrame(buffer.data(), picture.GetBits()) != MEDIA_DONE) return TitleResult::NOT_BUILT;
  DrawTitleTexts(session.Services(), picture, slot, *info);
  PutTrailer(*info, buffer.data());
  // The encoder may write over the source frame in the buffer, because the picture already holds
  // its decoded and drawn form.
  if (codec.EncodeDvFrame(picture.GetBits(), buffer.data()) != MEDIA_DONE) return TitleResult::NOT_BUILT;
  return WriteTitleCluster(session, *info, buffer.data());
}

// Needs no codec or painter, so it still works where RenderTitleFrame gives NOT_BUILT for want of
// decoding. A first cluster shared with another clip is refused here too.
TitleResult WriteUntitledFrame(CCardSession& session, int slot) {
  CDisk& disk = session.m_Disk;
  const SlotInfo* info = TitleSlot(disk, slot);
  if (!info) return TitleResult::NOT_BUILT;
  std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0);
  if (!ReadTitleSource(session, *info, buffer.data())) return TitleResult::CARD_FAILED;
  PutTrailer(*info, buffer.data());
  return WriteTitleCluster(session, *info, buffer.data());
}
