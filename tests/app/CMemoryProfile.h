// A settings file held in memory for the tests.
#pragma once
#include <map>
#include <string>

#include "app/Profile.h"

class CMemoryProfile : public IProfile {
public:
  int GetInt(const std::string& section, const std::string& key, int defaultValue) override {
    // Readers and writers build the same "section/key" string, so Debug and Log meet at
    // "Debug/Log".
    auto found = m_Values.find(section + "/" + key);
    // std::stoi throws when the stored text does not begin with a number.
    return found == m_Values.end() ? defaultValue : std::stoi(found->second);
  }
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) override {
    auto found = m_Values.find(section + "/" + key);
    return found == m_Values.end() ? defaultValue : found->second;
  }
  bool WriteInt(const std::string& section, const std::string& key, int value) override {
    // Kept as decimal text, so GetString also sees what WriteInt stored: -3 reads back as "-3".
    return WriteString(section, key, std::to_string(value));
  }
  bool WriteString(const std::string& section, const std::string& key, const std::string& value) override {
    m_Values[section + "/" + key] = value;
    return true;
  }
  // Tells a stored value from a default, which the getters cannot do.
  bool Has(const std::string& section, const std::string& key) const {
    return m_Values.count(section + "/" + key) != 0;
  }

private:
  std::map<std::string, std::string> m_Values;
};
