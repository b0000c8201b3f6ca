// vintrel-cli commands about the card itself: the card list, its figures and slots, formatting, and a
// slot's thumbnail.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/PngFile.h"
#include "ops/CardDiscovery.h"
#include "ops/SlotViews.h"

namespace {
constexpr int FORMAT_DONE_TEXT = 10030;

int ListCards(CliContext& context, const std::vector<std::string>&) {
  CliCardSession card(context);
  if (!card.Discover()) return 1;
  const CCardSession& session = card.m_Session;
  for (std::size_t i = 0; i < session.m_CardList.size(); ++i) {
    bool selected = static_cast<int>(i) == session.m_SelectedCard;
    std::printf("%c %zu %s\n", selected ? '*' : ' ', i, session.m_CardList[i].text.c_str());
  }
  return session.m_NoCard ? 1 : 0;
}

void PrintSlot(int slot, const SlotInfo& info) {
  std::printf("slot %d length %d start %d loop %d", slot, info.length, info.start, info.loop);
  if (info.info.IsValid()) {
    std::printf(" date %04u-%02u-%02u title %s", info.info.year, info.info.month, info.info.day,
                info.info.GetName().c_str());
  }
  std::printf("\n");
}

int ShowInfo(CliContext& context, const std::vector<std::string>&) {
  CliCardSession card(context);
  if (!card.OpenCard(false)) return 1;
  const CDisk& disk = card.m_Session.m_Disk;
  std::printf("directory_valid %d\ncapacity_mb %u\ntotal_clusters %d\nfree_clusters %d\n",
              disk.m_DirectoryValid ? 1 : 0, disk.m_Capacity, disk.m_TotalClusters, disk.m_FreeClusters);
  if (!disk.m_DirectoryValid) return 0;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) PrintSlot(slot, disk.m_Slots[static_cast<std::size_t>(slot)]);
  return 0;
}

int FormatCard(CliContext& context, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument != "--yes") {
      std::fprintf(stderr, "usage: vintrel-cli format [--yes]\n");
      return 2;
    }
    context.options.yes = true;
  }
  CliCardSession card(context);
  if (!card.OpenCard(false)) return 1;
  if (card.m_Session.m_Disk.m_TotalClusters == 0) {
    std::fprintf(stderr, "vintrel-cli: the card is too small to be formatted\n");
    return 1;
  }
  context.lastMessageId = 0;
  OnFormat(card.m_Session);
  return context.lastMessageId == FORMAT_DONE_TEXT ? 0 : 1;
}

int WriteThumbnail(CliContext& context, const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: vintrel-cli thumbnail SLOT OUT.png\n");
    return 2;
  }
  char* end = nullptr;
  long slot = std::strtol(arguments[0].c_str(), &end, 10);
  if (*end != '\0' || slot < 0 || slot >= SLOT_COUNT) {
    std::fprintf(stderr, "vintrel-cli: SLOT must be 0 to 8\n");
    return 2;
  }
  CliCardSession card(context);
  if (!card.OpenCard(true)) return 1;
  CPicture thumbnail;
  ThumbnailResult result = ReadThumbnail(card.m_Session, static_cast<int>(slot), thumbnail);
  if (result == ThumbnailResult::KEEP_OLD) return 1;
  if (result == ThumbnailResult::BLANK) thumbnail.Create(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);  // black, as listed
  if (!WritePicturePng(thumbnail, arguments[1])) {
    std::fprintf(stderr, "vintrel-cli: cannot write %s\n", arguments[1].c_str());
    return 1;
  }
  return 0;
}

CliRegistration g_Cards({"cards", "cards", "list the cards (the selected one marked *)", ListCards});
CliRegistration g_Info({"info", "info", "the card's figures and slot table", ShowInfo});
CliRegistration g_Format({"format", "format [--yes]", "format the card (asks unless --yes)", FormatCard});
CliRegistration g_Thumbnail({"thumbnail", "thumbnail SLOT OUT.png", "the slot's 90 x 72 thumbnail as PNG",
                             WriteThumbnail});
}  // namespace
