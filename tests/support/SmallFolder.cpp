/*
 * Mounts a size-limited tmpfs over the temporary folder and unmounts it before m_Dir's destructor
 * deletes the folder.
 */
#include "support/SmallFolder.h"

CSmallFolder::CSmallFolder(std::uint64_t bytes) {
  m_Mounted = RunCommand("mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs '" + m_Dir.Path().string() +
                         "' 2>/dev/null") == 0;
}

CSmallFolder::~CSmallFolder() {
  if (m_Mounted) RunCommand("umount '" + m_Dir.Path().string() + "'");
}
