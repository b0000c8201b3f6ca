// The settings file: INI text read and written through the profile functions. Sections and keys match
// case-insensitively; a write that changes a value replaces the file atomically (temporary file, rename)
// with that one key changed (or, for a batch, all of its keys at once); a write of the value already
// there changes nothing.
#pragma once
#include <string>

#include "app/Profile.h"

class CIniFile : public IProfile {
public:
  CIniFile() = default;
  explicit CIniFile(std::string path) : m_Path(std::move(path)) {}
  void SetPath(std::string path) { m_Path = std::move(path); }
  const std::string& GetPath() const { return m_Path; }

  int GetInt(const std::string& section, const std::string& key, int defaultValue) override;
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) override;
  bool WriteInt(const std::string& section, const std::string& key, int value) override;
  bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
  bool WriteEntries(const std::vector<ProfileEntry>& entries) override;

private:
  std::string m_Path;
};

// Profile-style integer parse: optional sign and leading digits; anything else reads as 0.
int ParseProfileInt(const std::string& text);
