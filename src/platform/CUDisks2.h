// The desktop's storage service, UDisks2 on the system bus, as far as cards need it: what it knows
// about a disk, opening a disk for a user who may not open its node (polkit decides), and unmounting
// the file systems on a disk. Only this file and its source know D-Bus.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class UDisksResult { OK, ABSENT, NOT_AUTHORIZED, BUSY, NOT_MOUNTED, READ_ONLY, FAILED };

struct CUDisksDisk {
  bool known = false;       // the service runs and has a block object for the disk
  bool hintSystem = false;  // the service counts it as a system disk
  bool removable = false;   // its drive is Removable or MediaRemovable
  std::uint64_t size = 0;   // bytes; 0 without a medium
  std::string model;        // the drive's vendor and model, as the desktop shows them
  std::vector<std::string> mountPoints;  // of the whole disk and of its partitions
};

class CUDisks2 {
public:
  CUDisks2() = default;
  ~CUDisks2();
  CUDisks2(const CUDisks2&) = delete;
  CUDisks2& operator=(const CUDisks2&) = delete;

  // Facts about the whole disk whose node is node (symlinks resolved).
  CUDisksDisk Describe(const std::string& node);
  // Opens the disk exclusively, for reading and writing (mode "rw") or reading ("r"). On OK handle is
  // a descriptor the caller owns. READ_ONLY: a write-protected medium refused "rw".
  UDisksResult OpenDevice(const std::string& node, const char* mode, int& handle);
  // Unmounts every mounted file system of the disk and its partitions; failedAt names the mount
  // point of the first that stayed mounted.
  UDisksResult UnmountAll(const std::string& node, std::string& failedAt);
  // The service's own words for the last failure, for the log only.
  const std::string& LastError() const { return m_LastError; }

private:
  // A connection of this object's own, made again when the bus went away.
  bool Connect();

  std::string m_Connection;  // its name; empty while not connected
  std::string m_LastError;
};
