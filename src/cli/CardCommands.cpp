// vintrel-cli commands about the card itself: a card image to work on, the card list, its figures and
// slots, formatting, and a slot's thumbnail and title frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/TextIds.h"
#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/JsonText.h"
#include "cli/PngFile.h"
#include "cli/TerminalText.h"
#include "card/SlotOverlap.h"
#include "ops/CardDiscovery.h"
#include "ops/DescribeCard.h"
#include "ops/SlotViews.h"
#include "video/CDataFile.h"
#include "video/IFrameCodec.h"

namespace {
constexpr std::uint64_t SECTOR_BYTES = 512;

// "1G", "2048M", "64K", "2097152s" (sectors) or a byte count that is whole sectors; 0 when malformed.
std::uint64_t ParseImageSize(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull accepts a minus sign and wraps the value, so a leading one is refused here. An end
  // still at the start means no digits were read, and ERANGE a number beyond 64 bits.
  if (text.empty() || text[0] == '-' || end == text.c_str() || errno == ERANGE) return 0;
  std::string unit(end);
  std::uint64_t scale = unit == "" ? 1 : unit == "s" ? SECTOR_BYTES : unit == "K" ? 1ull << 10
                        : unit == "M" ? 1ull << 20 : unit == "G" ? 1ull << 30 : 0;
  // Dividing the limit avoids overflow in the product: with G the largest value is 17179869183,
  // and 17179869184G is refused instead of wrapping to 0 bytes.
  if (scale == 0 || value > UINT64_MAX / scale) return 0;
  std::uint64_t bytes = value * scale;
  // 2097152s gives 2097152 * 512 = 1073741824 bytes, the same as 1G; a plain 1000 is not whole
  // sectors and gives 0.
  return bytes % SECTOR_BYTES == 0 ? bytes : 0;
}

// A new sparse file; an existing image is replaced only with --yes, and never anything but a file.
int MakeImage(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  const char* usage = "make-image FILE SIZE   (SIZE: 1G, 2048M, 64K, a sector count such as 2097152s)";
  if (arguments.size() != 2) return Usage(usage);
  std::uint64_t bytes = ParseImageSize(arguments[1]);
  // A size of zero ends here too, since ParseImageSize reports malformed text by the same value.
  // This comes before MayWrite, so a bad size never leads to a question about replacing the file.
  if (bytes == 0) return Usage(usage);
  const std::string& path = arguments[0];
  if (!context.MayWrite(path)) return 1;
  if (!WriteEmptyFile(context.Files(), path, bytes)) return context.ReportCannotWrite(path);
  std::printf("sectors %llu\n", static_cast<unsigned long long>(bytes / SECTOR_BYTES));
  return 0;
}

// Prints the list as Discover left it, without calling OpenCard. A selection outside the list
// marks no line.
int ListCards(CliContext& context, const std::vector<std::string>& arguments) {
  if (!arguments.empty()) return Usage("cards");
  CliCardSession card(context);
  if (!card.Discover()) return 1;
  const CCardSession& session = card.m_Session;
  for (std::size_t i = 0; i < session.m_CardList.size(); ++i) {
    bool selected = static_cast<int>(i) == session.m_SelectedCard;
    std::printf("%c %s\n", selected ? '*' : ' ', session.m_CardList[i].text.c_str());
  }
  return 0;
}

// Writes a key and its figures per line. The copy_incomplete, overlap and at_risk lines appear
// only when they apply, so a script must look for keys and not count lines. The title stands last
// on its slot line, where spaces in it cannot be taken for another field.
void PrintInfoText(const CCardSession& session) {
  const CDisk& disk = session.m_Disk;
  std::printf("open 1\ncapacity_mib %u\ntotal_clusters %d\nfree_clusters %d\ndirectory_valid %d\n", disk.m_Capacity,
              disk.m_TotalClusters, disk.m_FreeClusters, disk.m_DirectoryValid ? 1 : 0);
  // A copy onto the card was cut off (whether or not it got as far as the directory).
  if (session.m_CopyIncomplete) std::printf("copy_incomplete 1\n");
  // Without a valid directory the slot table means nothing, so the slot, overlap and at_risk lines
  // are all left out; the incomplete copy is reported before this point because it matters in that
  // state too.
  if (!disk.m_DirectoryValid) return;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
    std::printf("slot %d length %d start %d loop %d", slot, info.length, info.start, info.loop);
    std::string date = ClipDateText(info.info);
    if (!date.empty()) std::printf(" date %s", date.c_str());
    if (info.info.IsValid()) std::printf(" title %s", TerminalText(info.info.GetName()).c_str());
    std::printf("\n");
  }
  // A damaged directory: the user learns which slots share clusters.
  for (const auto& [first, second] : FindOverlappingSlots(disk.m_Slots)) std::printf("overlap %d %d\n", first, second);
  // A clip whose move during a compaction was cut off and not finished.
  if (session.AtRiskSlot() >= 0) std::printf("at_risk %d\n", session.AtRiskSlot());
}

// Unlike the text form, this prints its top-level keys whatever the state of the card: an invalid
// directory gives empty slots and overlaps arrays, and no clip at risk gives null. The object is
// put together by hand, so the commas and brackets of neighbouring calls belong together.
void PrintInfoJson(const CCardSession& session) {
  const CDisk& disk = session.m_Disk;
  std::printf("{\"capacity_mib\":%u,\"total_clusters\":%d,\"free_clusters\":%d,\"directory_valid\":%s,\"slots\":[",
              disk.m_Capacity, disk.m_TotalClusters, disk.m_FreeClusters, disk.m_DirectoryValid ? "true" : "false");
  for (int slot = 0; disk.m_DirectoryValid && slot < SLOT_COUNT; ++slot) {
    const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
    // A slot without valid clip info gets a bare null, which a clip really named null cannot be
    // confused with, as its name is quoted.
    std::string name = info.info.IsValid() ? JsonString(info.info.GetName()) : "null";
    std::string date = JsonStringOrNull(ClipDateText(info.info));
    std::printf("%s{\"slot\":%d,\"length\":%d,\"start\":%d,\"loop\":%s,\"name\":%s,\"date\":%s}", slot ? "," : "",
                slot, info.length, info.start, info.loop ? "true" : "false", name.c_str(), date.c_str());
  }
  std::printf("],\"overlaps\":[");
  std::vector<std::pair<int, int>> overlaps;
  if (disk.m_DirectoryValid) overlaps = FindOverlappingSlots(disk.m_Slots);
  for (std::size_t i = 0; i < overlaps.size(); ++i) {
    std::printf("%s[%d,%d]", i ? "," : "", overlaps[i].first, overlaps[i].second);
  }
  std::printf("],\"at_risk\":");
  if (session.AtRiskSlot() >= 0) std::printf("%d", session.AtRiskSlot());
  else std::printf("null");
  std::printf(",\"copy_incomplete\":%s}\n", session.m_CopyIncomplete ? "true" : "false");
}

int ShowInfo(CliContext& context, const std::vector<std::string>& arguments) {
  bool json = arguments.size() == 1 && arguments[0] == "--json";
  if (!arguments.empty() && !json) return Usage("info [--json]");
  CliCardSession card(context);
  // False lets a card without a valid directory through; both printers have a branch for it.
  if (!card.OpenCard(false)) {
    if (!json) std::printf("open 0\n");  // scripts reading the text still get the first figure
    return 1;
  }
  if (json) PrintInfoJson(card.m_Session);
  else PrintInfoText(card.m_Session);
  return 0;
}

int FormatCard(CliContext& context, const std::vector<std::string>& given) {
  if (!TakeYes(given, context).empty()) return Usage("format [--yes]");
  CliCardSession card(context);
  if (!card.OpenCard(false)) return 1;
  if (card.m_Session.m_Disk.m_TotalClusters == 0) {
    std::fprintf(stderr, "vintrel-cli: the card is too small to be formatted\n");
    return 1;
  }
  // The outcome of OnFormat is read from the last message it showed. Clearing the id first keeps a
  // message from opening the card from counting, and ending on anything but FORMAT_DONE_TEXT gives
  // exit status 1.
  context.lastMessageId = 0;
  OnFormat(card.m_Session);
  return context.lastMessageId == FORMAT_DONE_TEXT ? 0 : 1;
}

// SLOT and OUT.png of the slot picture commands, on an open formatted card.
bool SlotPictureArguments(CliContext& context, const std::vector<std::string>& given, const char* usage, int& slot,
                          std::string& out, int& status) {
  // When the result is false, status is the exit code the caller returns: 2 while the arguments
  // are still being parsed, 1 once they are good and only leave to write the file is missing.
  status = 2;
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 2) {
    Usage(usage);
    return false;
  }
  if (!ParseSlot(arguments[0], 0, slot)) return false;
  out = arguments[1];
  status = 1;
  // Settled before the callers open the card, so a refusal to replace the file costs no card
  // access.
  return context.MayWrite(out);
}

int SavePicture(CliContext& context, const CPicture& picture, const std::string& path) {
  if (WritePicturePng(context.Files(), picture, path)) return 0;
  return context.ReportCannotWrite(path);
}

int WriteThumbnail(CliContext& context, const std::vector<std::string>& arguments) {
  int slot = 0;
  int status = 0;
  std::string out;
  if (!SlotPictureArguments(context, arguments, "thumbnail SLOT OUT.png [--yes]", slot, out, status)) return status;
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  CPicture thumbnail;
  ThumbnailResult result = ReadThumbnail(card.m_Session, slot, thumbnail);
  // A single command has no earlier picture to keep, so this result counts as a failure and no
  // file is written.
  if (result == ThumbnailResult::KEEP_OLD) return 1;
  if (result == ThumbnailResult::BLANK) thumbnail.Create(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);  // black, as listed
  return SavePicture(context, thumbnail, out);
}

// The slot's first cluster as the player shows it: the title frame, decoded at full size.
int WriteTitleFrame(CliContext& context, const std::vector<std::string>& arguments) {
  int slot = 0;
  int status = 0;
  std::string out;
  if (!SlotPictureArguments(context, arguments, "title-frame SLOT OUT.png [--yes]", slot, out, status)) return status;
  CliCardSession card(context);
  if (!card.OpenCardWithClip(slot)) return 1;
  std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
  // The call is used here for the picture as well: the buffer is a whole cluster, and the DV frame
  // is decoded from its first byte.
  if (!card.m_Session.m_Disk.ReadClipInfo(slot, cluster.data())) {
    card.m_Session.ReportCardFailure();
    return 1;
  }
  CPicture picture;
  // The pixels must exist before decoding, because DecodeDvFrame writes straight into the
  // picture's buffer.
  picture.Create(DV_WIDTH, DV_HEIGHT);
  int result = context.Services().codec->DecodeDvFrame(cluster.data(), picture.GetBits());
  // Nothing is saved after a failed decode, so an existing OUT.png is not replaced by a
  // half-filled picture.
  if (result != MEDIA_DONE) {
    ShowPreviewWarning(card.m_Session, result);
    std::fprintf(stderr, "vintrel-cli: the title frame of slot %d cannot be decoded (result %d)\n", slot, result);
    return 1;
  }
  return SavePicture(context, picture, out);
}

// Nothing in this file calls the command functions; each is handed to a CliRegistration with its
// name, usage and help text. These objects are built in the order written here, but C++ fixes no
// order between them and the globals of other source files.
CliRegistration g_MakeImage({"make-image", "make-image FILE SIZE [--yes]",
                             "create a sparse card image (SIZE 1G, 2048M or sectors with s)", MakeImage});
CliRegistration g_Cards({"cards", "cards", "list the cards as the card list does (the selected one marked *)",
                         ListCards});
CliRegistration g_Info({"info", "info [--json]", "the card's figures and slot table", ShowInfo});
CliRegistration g_Format({"format", "format [--yes]", "format the card (asks unless --yes)", FormatCard});
CliRegistration g_Thumbnail({"thumbnail", "thumbnail SLOT OUT.png [--yes]", "the slot's 90 x 72 thumbnail as PNG",
                             WriteThumbnail});
CliRegistration g_TitleFrame({"title-frame", "title-frame SLOT OUT.png [--yes]", "the slot's 720 x 576 title frame as PNG",
                              WriteTitleFrame});
}  // namespace
