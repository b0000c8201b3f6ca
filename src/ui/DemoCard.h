// A card for users without a card reader: a sparse 1 GiB image file in the user's data folder that the
// settings name as "Cards"/"Image1", so the window has a card to show from the first start.
#pragma once
#include <cstdint>
#include <string>

class IDriveAccess;

constexpr std::uint64_t DEMO_CARD_BYTES = 1ull << 30;
constexpr int DEMO_CARD_DRIVE = 1;

// $XDG_DATA_HOME/vintrel/demo-card.img, else ~/.local/share/vintrel/demo-card.img.
std::string DemoCardPath();
// True when drive 1..15 gives a card, or "Cards" names an image for one of them.
bool HasAnyCard(IDriveAccess& drives);
// Without any card: creates the image at path (formatted, when it did not exist yet) and names it in
// the settings. True when the demo card is in place.
bool PrepareDemoCard(IDriveAccess& drives, const std::string& path);
