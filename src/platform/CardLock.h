// A card is held by one program at a time: whoever opens it takes an exclusive lock on the open
// descriptor, and a second opener is refused at once instead of writing beside the first. Within the
// program, the image files open as cards are listed, so that no file it writes replaces one.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Takes the exclusive lock on handle without waiting. False when another open description holds it.
bool LockCard(int handle);
// True when another open description holds the card lock on handle's file. The probe is shared and
// left again at once: another program's brief shared probe (udevd's on a disk, a discovery's) is no
// holder.
bool IsLockedElsewhere(int handle);

// The image files that are open cards (device and inode numbers), for as long as they are open. Made
// once by the start-up, given to the drive access that opens the cards and to the file system
// (CLinuxFiles) that refuses to write over them. Safe to use from any thread.
class COpenCards {
public:
  void Add(std::uint64_t device, std::uint64_t inode);
  void Remove(std::uint64_t device, std::uint64_t inode);
  bool Contains(std::uint64_t device, std::uint64_t inode) const;
  // True when path names an open card file.
  bool Holds(const std::string& path) const;

private:
  mutable std::mutex m_Lock;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_Files;
};
