// The settings file seen through the profile functions: every read and write names its section and key;
// nothing is cached. The platform implements the real file; the front ends hand it to whoever reads
// or writes settings.
#pragma once
#include <string>
#include <vector>

// One key of a batch of writes.
struct ProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};

class IProfile {
public:
  virtual ~IProfile() = default;
  virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) = 0;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) = 0;
  // Result false when the file could not be written (the caller keeps running with its values).
  virtual bool WriteInt(const std::string& section, const std::string& key, int value) = 0;
  virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
  // Several keys at once: a file replaces itself once for all of them, not once a key.
  virtual bool WriteEntries(const std::vector<ProfileEntry>& entries) {
    bool written = true;
    for (const ProfileEntry& entry : entries) written = WriteString(entry.section, entry.key, entry.value) && written;
    return written;
  }
};

// No settings file: reads give the defaults, writes fail.
class CNoProfile : public IProfile {
public:
  int GetInt(const std::string&, const std::string&, int defaultValue) override { return defaultValue; }
  std::string GetString(const std::string&, const std::string&, const std::string& defaultValue) override {
    return defaultValue;
  }
  bool WriteInt(const std::string&, const std::string&, int) override { return false; }
  bool WriteString(const std::string&, const std::string&, const std::string&) override { return false; }
};
