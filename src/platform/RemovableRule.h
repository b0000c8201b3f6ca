// Which disks may be cards: the one rule for discovered drives and for block devices named as card
// images, kept in one place so further signs of a removable disk can be added here.
#pragma once
#include <string>
#include <sys/types.h>

// A whole disk of sysRoot/block that holds removable media: removable is 1, or it is an SD card
// (mmcblk devices always report removable 0).
bool IsRemovableDisk(const std::string& sysRoot, const std::string& name);
// A whole disk whose size is not 0: a card reader with a card in it.
bool HasMedium(const std::string& sysRoot, const std::string& name);
// The whole disk of sysRoot/block that block device number device is, or is a partition of; "" when
// the system does not know it.
std::string WholeDiskName(const std::string& sysRoot, dev_t device);
