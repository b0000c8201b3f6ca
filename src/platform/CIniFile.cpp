#include "platform/CIniFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Settings files are small; refuse to read anything absurd rather than allocate for it.
constexpr std::size_t MAX_SETTINGS_FILE_SIZE = 1 << 20;

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

// Reads the file's lines into lines. False when the file exists but cannot be read whole (unreadable or
// absurdly large): a write must then fail rather than replace the file with what little was read.
// Anything but a regular file (a folder, a FIFO that would block) counts as unreadable.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISREG(status.st_mode)) return false;
  if (static_cast<std::uint64_t>(status.st_size) > MAX_SETTINGS_FILE_SIZE) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return !in.bad();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  ReadLines(path, lines);
  return lines;
}

bool IsSectionLine(const std::string& line, std::string& name) {
  std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  std::size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  name = Trim(trimmed.substr(1, close - 1));
  return true;
}

bool IsKeyLine(const std::string& line, const std::string& key, std::string* value) {
  std::size_t equals = line.find('=');
  if (equals == std::string::npos || !SameName(Trim(line.substr(0, equals)), key)) return false;
  if (value) *value = Trim(line.substr(equals + 1));
  return true;
}

// Finds key in section; returns true with its value.
bool Lookup(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
            std::string& value) {
  bool inSection = false;
  for (const std::string& line : lines) {
    std::string name;
    if (IsSectionLine(line, name)) {
      inSection = SameName(name, section);
    } else if (inSection && IsKeyLine(line, key, &value)) {
      return true;
    }
  }
  return false;
}

void SetKey(std::vector<std::string>& lines, const std::string& section, const std::string& key,
            const std::string& value) {
  const std::string entry = key + "=" + value;
  bool inSection = false;
  std::ptrdiff_t sectionEnd = -1;  // index after the last line of the matching section
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (IsSectionLine(lines[i], name)) {
      if (inSection) break;
      inSection = SameName(name, section);
      if (inSection) sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    } else if (inSection) {
      if (IsKeyLine(lines[i], key, nullptr)) {
        lines[i] = entry;
        return;
      }
      if (!Trim(lines[i]).empty()) sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    }
  }
  if (sectionEnd < 0) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
    return;
  }
  lines.insert(lines.begin() + sectionEnd, entry);
}

// The replacement keeps the old file's permissions; a new file gets the usual 0644.
mode_t ModeFor(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
}

// A line break in a value would split it into a second key.
std::string OneLine(const std::string& value) {
  std::string clean;
  for (char c : value) clean += (c == '\n' || c == '\r') ? ' ' : c;
  return clean;
}

// No disk sync: the rename replaces the file whole, so a reader sees the old or the new text, never a
// mix, and closing the window never waits on a busy disk. (File systems such as ext4 also write a file
// out before the rename that replaces another with it.)
bool WriteAtomically(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\n";
  std::string temporary = path + ".tmp-XXXXXX";
  int handle = ::mkstemp(temporary.data());
  if (handle < 0) return false;
  bool written = ::fchmod(handle, ModeFor(path)) == 0;
  written = ::write(handle, content.data(), content.size()) == static_cast<ssize_t>(content.size()) && written;
  ::close(handle);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}
}  // namespace

int ParseProfileInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // saturate; wraps like a 32-bit read
  }
  return static_cast<int>(negative ? -value : value);
}

int CIniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) {
  std::string value;
  if (!Lookup(ReadLines(m_Path), section, key, value)) return defaultValue;
  return ParseProfileInt(value);
}

std::string CIniFile::GetString(const std::string& section, const std::string& key, const std::string& defaultValue) {
  std::string value;
  return Lookup(ReadLines(m_Path), section, key, value) ? value : defaultValue;
}

bool CIniFile::WriteInt(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool CIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  return WriteEntries({{section, key, value}});
}

bool CIniFile::WriteEntries(const std::vector<ProfileEntry>& entries) {
  if (m_Path.empty()) return false;
  std::vector<std::string> lines;
  if (!ReadLines(m_Path, lines)) return false;
  bool changed = false;
  for (const ProfileEntry& entry : entries) {
    std::string clean = OneLine(entry.value);
    // A key that already holds the value is left alone: closing the window rewrites nothing unchanged.
    std::string current;
    if (Lookup(lines, entry.section, entry.key, current) && current == Trim(clean)) continue;
    SetKey(lines, entry.section, entry.key, clean);
    changed = true;
  }
  return !changed || WriteAtomically(m_Path, lines);
}
