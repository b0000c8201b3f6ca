/*
 * Forwards settings reads and writes to the one profile held in g_Profile, which must outlive its
 * installation because only the pointer is kept.
 */
#include "app/Profile.h"

namespace {
IProfile* g_Profile = nullptr;
}

void SetProfile(IProfile* profile) { g_Profile = profile; }
IProfile* GetProfile() { return g_Profile; }

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) {
  // Without a profile the caller's default comes back, so code that runs before SetProfile still
  // gets a usable value.
  return g_Profile ? g_Profile->GetInt(section, key, defaultValue) : defaultValue;
}
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue) {
  return g_Profile ? g_Profile->GetString(section, key, defaultValue) : defaultValue;
}
bool WriteProfileInt(const std::string& section, const std::string& key, int value) {
  // False means either no profile or a failed write; the caller cannot tell the two apart.
  return g_Profile && g_Profile->WriteInt(section, key, value);
}
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
  return g_Profile && g_Profile->WriteString(section, key, value);
}
bool WriteProfileEntries(const std::vector<ProfileEntry>& entries) {
  return g_Profile && g_Profile->WriteEntries(entries);
}
