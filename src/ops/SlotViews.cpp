/*
 * Gathers what a slot's row shows and writes the Loop flag back to the card. GetSlotRowParts reads
 * only the slot table in memory, and GetSlotLabel words its answer. ReadThumbnail goes to the card
 * for the slot's first cluster and takes the clip info into the table on the way, so a label made
 * before that read may lack the title. SetSlotLoop changes the table first, then the card, then
 * has the label redrawn.
 */
#include "ops/SlotViews.h"

#include <cstdio>
#include <vector>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
constexpr int KILOBYTES_PER_FRAME = 141;  // 282 sectors of 512 bytes

struct FrameTime {
  int hours, minutes, seconds, frames;
};

FrameTime SplitFrames(int frames) {
  int seconds = frames / FRAMES_PER_SECOND;
  return {seconds / 3600, (seconds / 60) % 60, seconds % 60, frames % FRAMES_PER_SECOND};
}
}  // namespace

ThumbnailResult ReadThumbnail(CCardSession& session, int slot, CPicture& thumbnail) {
  if (!session.IsCardReady() || !session.IsSlotUsed(slot)) return ThumbnailResult::BLANK;
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  if (!session.m_Disk.ReadClipInfo(slot, cluster.data())) {
    session.ReportCardFailure();
    return ThumbnailResult::KEEP_OLD;
  }
  CPicture picture;
  // Decoding and halving work on a local picture, so a failure part way cannot spoil the thumbnail
  // the caller still shows.
  picture.Create(DV_WIDTH, DV_HEIGHT);
  int result = session.Services().codec->DecodeDvFrame(cluster.data(), picture.GetBits());
  if (result != MEDIA_DONE) {
    ShowPreviewWarning(session, result);
    return ThumbnailResult::KEEP_OLD;
  }
  while (picture.GetWidth() > THUMBNAIL_WIDTH) picture.Halve();  // 720 -> 360 -> 180 -> 90
  thumbnail = std::move(picture);
  return ThumbnailResult::LOADED;
}

bool LoadThumbnail(CCardSession& session, int slot, CPicture& thumbnail) {
  return ReadThumbnail(session, slot, thumbnail) == ThumbnailResult::LOADED;
}

SlotRowParts GetSlotRowParts(CCardSession& session, int slot) {
  SlotRowParts parts;
  if (!session.IsCardReady() || !session.IsSlotUsed(slot)) return parts;
  const SlotInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  parts.used = true;
  parts.titled = info.info.IsValid();
  if (parts.titled) parts.title = info.info.GetName();
  // The length counts clusters including the title frame: a length of 251 means 250 frames, or ten
  // seconds.
  parts.frames = info.length - 1;
  parts.loop = info.loop != 0;
  parts.atRisk = slot == session.AtRiskSlot();
  return parts;
}

std::string GetSlotLabel(CCardSession& session, int slot) {
  std::string label;
  if (slot == 0) {
    label = session.Texts().LoadText(CLOCK_BACKGROUND_TEXT);
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", slot);
    label = number;
  }
  SlotRowParts parts = GetSlotRowParts(session, slot);
  // An empty slot, or any slot without a ready card, keeps just its number or the background name.
  if (!parts.used) return label;
  if (parts.titled) label += " - " + parts.title;
  label += "\n";
  label += FormatDuration(parts.frames, true);
  if (parts.loop) label += " oo";
  if (parts.atRisk) label += " (" + session.Texts().LoadText(AT_RISK_LABEL_TEXT) + ")";
  return label;
}

std::string FormatDuration(int frames, bool twoLines) {
  FrameTime time = SplitFrames(frames);
  // Widened before multiplying, as an int would overflow above some 15 million frames. 1500 frames
  // are 211500 KB: 206 whole MB with 556 KB over, whose tenth is cut to 5, giving "206.5 MB".
  long long kilobytes = static_cast<long long>(frames) * KILOBYTES_PER_FRAME;
  long long megabytes = kilobytes / 1024;
  long long tenth = (kilobytes % 1024) * 10 / 1024;
  char text[96];
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d %c (%lld.%lld MB)", time.hours, time.minutes, time.seconds,
                time.frames, twoLines ? '\n' : ' ', megabytes, tenth);
  return text;
}

std::string FormatTime(int frames) {
  FrameTime time = SplitFrames(frames);
  char text[48];
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds, time.frames);
  return text;
}

void ShowPreviewWarning(CCardSession& session, int result) {
  // Callers may pass a decoding result of any kind: those other than MEDIA_MISSING are dropped
  // here without a message.
  if (session.m_PreviewWarned || result != MEDIA_MISSING) return;
  session.ShowMessage(PREVIEW_WARNING_TEXT, MsgKind::WARNING);
  session.m_PreviewWarned = true;
}

void OnLoopToggled(CCardSession& session, bool on) { SetSlotLoop(session, session.Host().GetSelectedSlot(), on); }

bool SetSlotLoop(CCardSession& session, int slot, bool on) {
  // Slot 0, the clock background, has no Loop flag to set and is refused along with numbers
  // outside the table.
  if (slot <= 0 || slot >= SLOT_COUNT || !session.IsCardReady()) return false;
  SlotInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  if (info.length <= 0) return false;
  std::int32_t wanted = on ? 1 : 0;
  bool done = true;
  // A flag that already has the wanted value costs no card write and counts as success.
  if (info.loop != wanted) {
    std::int32_t old = info.loop;
    info.loop = wanted;
    // The new flag has to be in the table before WriteFAT, which is given no other word of the
    // change.
    done = session.m_Disk.WriteFAT() || session.ReportCardFailure();
    if (!done) info.loop = old;
  }
  // Runs after a failed write too, so that a control the user has just switched returns to the
  // restored flag.
  session.Host().UpdateSlotLabel(slot);
  return done;
}
