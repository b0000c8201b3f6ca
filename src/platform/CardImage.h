// What may stand for a card drive ("Cards"/"Image%d" or vintrel-cli --image): a regular file, or a
// block device that passes the same rule as a discovered drive. Anything else is never opened.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "card/IBlockDevice.h"

struct CardOpening;

// isCardDisk answers for the name of a whole disk in sysRoot/block.
using CardDiskRule = std::function<bool(const std::string& name)>;

// True when path is a regular file, or a block device whose whole disk isCardDisk accepts.
bool IsAcceptedImage(const std::string& path, const std::string& sysRoot, const CardDiskRule& isCardDisk);
// Opens path as a card when it is accepted (OpenCardDevice's results, with opening); OPEN_NO_CARD when
// it is not.
int OpenCardImage(const std::string& path, const std::string& sysRoot, const CardDiskRule& isCardDisk,
                  std::unique_ptr<IBlockDevice>& device, const CardOpening& opening);
