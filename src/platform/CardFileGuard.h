// Files the program's writes must never replace besides the cards open here: the card images named
// for this run and in the settings ("Cards"/"Image%d"), a file another program holds as a card, and a
// file that backs a loop device (a disk whose file system may be mounted). The file system of the
// front ends checks them (CLinuxFiles::GuardCardImages).
#pragma once
#include <string>
#include <vector>

class IProfile;

// True when path is one of those files: images names the card images of this run besides those in
// settings (vintrel-cli --image).
bool IsCardOrDiskFile(IProfile& settings, const std::vector<std::string>& images, const std::string& path);

// The card image settings name for drive 1..15 (empty when none), and all of them.
std::string ConfiguredCardImage(IProfile& settings, int drive);
std::vector<std::string> ConfiguredCardImages(IProfile& settings);
// True when a loop device of sysRoot/block is backed by the file at path.
bool BacksLoopDevice(const std::string& path, const std::string& sysRoot = "/sys");
// True when another open of the file holds the card lock on it (a card in use).
bool IsHeldAsCard(const std::string& path);
