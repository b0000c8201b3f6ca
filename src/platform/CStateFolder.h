// The user's state folder for Vintrel ($XDG_STATE_HOME/vintrel, else ~/.local/state/vintrel) as the
// store of move journals: each record is written through the program's file writer (a temporary file
// beside it, synced, renamed over the old one) and the folder synced, so a crash leaves either the
// old record or the new one.
#pragma once
#include <string>

#include "ops/IJournalStore.h"
#include "video/IFiles.h"

class CStateFolder : public IJournalStore {
public:
  // files: the program's file writer (not owned; it outlives the store). folder: where the records
  // go; empty: the user's state folder as above.
  explicit CStateFolder(IFiles& files, std::string folder = {});

  bool Save(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  bool Load(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
  bool Remove(const std::string& name) override;
  std::vector<std::string> List() override;
  std::string Location() const override { return m_Folder; }

private:
  bool MakeFolder() const;
  std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

  IFiles& m_Files;
  std::string m_Folder;
};

// $XDG_STATE_HOME/vintrel when that is an absolute path, else $HOME/.local/state/vintrel ("" without
// either).
std::string DefaultStateFolder();
