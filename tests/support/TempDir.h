// A fresh temporary folder per test, removed with everything in it at the end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

class CTempDir {
public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;
  const std::filesystem::path& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return (m_Path / name).string(); }

private:
  std::filesystem::path m_Path;
};

// Writes bytes to path (creating or replacing it).
void WriteWholeFile(const std::string& path, const std::string& bytes);
std::string ReadWholeFile(const std::string& path);
// size bytes of path from offset (zeros past the end).
std::string ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size);
// Runs a shell command; returns its exit status. Used to make fixtures with ffmpeg or convert.
int RunCommand(const std::string& command);
// Runs ffmpeg quietly with arguments, overwriting its output and never reading the terminal; true
// where it succeeded.
bool Ffmpeg(const std::string& arguments);
