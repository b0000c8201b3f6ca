// Directory backups on disk: the directory sector of the open card as found, saved before a recovery
// writes a new one, and put back by restoring the file (which undoes the recovery).
#pragma once
#include <string>

class CCardSession;
class IFiles;

// Reads sector 0 of the open card and writes it as a directory backup to path (empty: a new file in
// the user's state folder, whose path path then receives). False, told to the user, on any failure.
bool SaveDirectoryBackup(CCardSession& session, std::string& path);
// True when path is a card file holding a directory backup (restore-card then takes it).
bool IsDirectoryBackupFile(IFiles& files, const std::string& path);
// Puts the saved sector back onto the open card after asking; refuses a damaged file and one made on
// a card of another size. True when the card holds the sector again.
bool RestoreDirectoryBackup(CCardSession& session, const std::string& path);
