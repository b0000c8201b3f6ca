/*
 * Keeps a copy of the card's sector 0 in a file and puts it back. Saving reads the sector from the
 * device, encodes it with the card's cluster count and writes it either to the given path or
 * through the session's journal store. Restoring goes the other way and writes only after the file
 * has decoded, the cluster count has matched the open card and the user has agreed; the directory
 * is then read again and the clip list refilled.
 */
#include "ops/DirectoryBackupFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/Crc32.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "card/DirectoryBackup.h"
#include "ops/CCardSession.h"
#include "ops/CardDiscovery.h"
#include "ops/OutputFiles.h"
#include "ops/ReadBack.h"
#include "video/CDataFile.h"

namespace {
// "directory-20240131-142502-1a2b3c4d.card": when it was saved, and which sector it holds.
std::string BackupName(const std::uint8_t* sector) {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
  char name[64];
  std::snprintf(name, sizeof name, "directory-%s-%08x.card", when, static_cast<unsigned>(Crc32(sector, SECTOR_SIZE)));
  return name;
}

bool ReadSectorZero(CCardSession& session, std::uint8_t* sector) {
  IBlockDevice* device = session.m_Disk.GetDevice();
  int error = 0;
  if (device && ReadWhole(*device, 0, sector, SECTOR_SIZE, error)) return true;
  return session.ReportCardError(false);
}

void TellCannotSave(CCardSession& session, const std::string& path, int error) {
  // One message per failure: the general one with the errno text is left out when
  // ShowRefusedOutput() returns true.
  if (ShowRefusedOutput(session, path, error)) return;
  session.ShowFormatted(CANT_SAVE_DIRECTORY_TEXT, MsgKind::ERROR, path.c_str(), std::strerror(error));
}

// The whole file, at most one byte more than a backup holds.
bool ReadBackupBytes(IFiles& files, const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t& size) {
  CDataFile file(files);
  if (!file.OpenFile(path, false)) return false;
  // size gets the true length while bytes stops one past a backup's size, so a huge file is not
  // loaded whole and still cannot pass for a backup by being cut to fit.
  size = file.GetLength();
  bytes.resize(size < DIRECTORY_BACKUP_SIZE + 1 ? static_cast<std::size_t>(size) : DIRECTORY_BACKUP_SIZE + 1);
  try {
    file.ReadExact(bytes.data(), bytes.size());
  } catch (const CFileException&) {
    return false;
  }
  return true;
}
}  // namespace

bool SaveDirectoryBackup(CCardSession& session, std::string& path) {
  std::uint8_t sector[SECTOR_SIZE];
  if (!ReadSectorZero(session, sector)) return false;
  std::vector<std::uint8_t> bytes = EncodeDirectoryBackup(sector, session.m_Disk.m_TotalClusters);
  if (path.empty()) {
    IJournalStore* store = session.m_Journals;
    std::string name = BackupName(sector);
    if (!store || !store->Save(name, bytes)) {
      TellCannotSave(session, store ? store->Location() + "/" + name : name, store ? errno : ENOENT);
      return false;
    }
    // Set only after the save has succeeded, so path stays empty on failure.
    path = store->Location() + "/" + name;
  } else if (!WriteWholeFile(session.Files(), path, bytes.data(), bytes.size())) {
    TellCannotSave(session, path, errno);
    return false;
  }
  session.Log().LogMessage("directory saved to %s", path.c_str());
  return true;
}

bool IsDirectoryBackupFile(IFiles& files, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  // A file that cannot be opened or read simply gives false, without a message.
  return ReadBackupBytes(files, path, bytes, size) && IsDirectoryBackup(bytes.data(), bytes.size());
}

bool RestoreDirectoryBackup(CCardSession& session, const std::string& path) {
  CDisk& disk = session.m_Disk;
  // A closed card or a busy session is turned down without a message.
  if (!disk.m_Open || session.m_Busy) return false;
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  if (!ReadBackupBytes(session.Files(), path, bytes, size)) {
    session.ShowFormatted(ERROR_OPENING_FILE_TEXT, MsgKind::ERROR, path.c_str());
    return false;
  }
  std::uint8_t sector[SECTOR_SIZE];
  std::int32_t clusters = 0;
  // Decoding gets the true size beside the bytes, as those may have been cut short.
  CardFileCheck check = DecodeDirectoryBackup(bytes.data(), bytes.size(), size, sector, clusters);
  if (check != CardFileCheck::OK) {
    int text = check == CardFileCheck::UNKNOWN_VERSION ? NEWER_CARD_FILE_TEXT : DAMAGED_CARD_FILE_TEXT;
    session.ShowFormatted(text, MsgKind::ERROR, path.c_str());
    return false;
  }
  // The sector only means something on the card it came from.
  if (clusters != disk.m_TotalClusters) {
    session.ShowFormatted(OTHER_CARD_TEXT, MsgKind::ERROR, clusters, disk.m_TotalClusters, path.c_str());
    return false;
  }
  if (session.ShowFormatted(RESTORE_DIRECTORY_QUESTION_TEXT, MsgKind::QUESTION_DEFAULT_NO, path.c_str()) != ID_YES) {
    return false;
  }
  int error = 0;
  bool wrote = WriteWhole(*disk.GetDevice(), 0, sector, SECTOR_SIZE, error);
  session.Log().LogMessage("directory restored from %s: %d, error: %d", path.c_str(), wrote ? 1 : 0, error);
  // Only the errno tells a card taken out from a failing one (and keeps the re-read from telling it again).
  if (!wrote) session.ReportCardError(true, error);
  // Flush() is tried only after a successful write; a write that failed has been reported above.
  bool written = wrote && (disk.Flush() || session.ReportCardFailure());
  // Read again even after a failed write, so that the disk object and the clip list follow what
  // the card now holds.
  if (!disk.ReadFAT()) session.ReportCardFailure();
  FillClipList(session);
  session.Host().UpdateControls();
  if (written) session.ShowMessage(WRITE_COMPLETED_TEXT, MsgKind::INFORMATION);
  return written;
}
