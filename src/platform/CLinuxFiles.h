// The file system of the core (video/IFiles.h) on Linux: files read without blocking on what is no
// regular file, written into an unnamed temporary file (or a hidden one where the file system has
// none) that is linked in place of its target at Commit, with the target's permissions; a target that
// is an open card is never replaced, nor, once GuardCardImages has named them, the card images and
// disks of the run.
#pragma once
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/CardLock.h"
#include "video/IFiles.h"

class IProfile;

class CLinuxFiles : public IFiles {
public:
  // cards: the cards open in this program (not owned; it outlives the file system).
  explicit CLinuxFiles(const COpenCards& cards) : m_Cards(cards) {}
  CLinuxFiles(const CLinuxFiles&) = delete;
  CLinuxFiles& operator=(const CLinuxFiles&) = delete;

  // Refuses as outputs too the card images named for this run (images) and in settings (read at
  // each check; settings must outlive this), a file another program holds as a card and one that
  // backs a loop device. The front ends call it once at start-up.
  void GuardCardImages(IProfile& settings, std::vector<std::string> images);

  std::unique_ptr<IFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<IFile> OpenForWriting(const std::string& path) override;
  bool IsRefusedOutput(const std::string& path) override;
  bool GetModificationDate(const std::string& path, int& year, int& month, int& day) override;

  // A hidden name beside target that no file has yet: ".NAME.vintrel-XXXXXX".
  std::string TemporaryNameFor(const std::string& target);

private:
  bool IsGuardedFile(const std::string& path);

  const COpenCards& m_Cards;
  IProfile* m_Settings = nullptr;  // set by GuardCardImages
  std::vector<std::string> m_Images;
  std::mutex m_NamesLock;
  std::mt19937 m_Names{std::random_device{}()};
};

// Temporary files of this program's writers that a killed writer left behind in folder (on file
// systems without unnamed temporary files) are removed; a writer still at work keeps its own. Every
// write into a folder does this first.
void RemoveLeftTemporaries(const std::string& folder);
