/*
 * Gives each test a folder of its own that lives as long as its CTempDir, with helpers to fill
 * files, read them back and run commands.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

CTempDir::CTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vintrel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern must be a writable string and holds the final
  // name afterwards.
  char* made = ::mkdtemp(pattern.data());
  m_Path = made ? made : pattern;
}

CTempDir::~CTempDir() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_Path, ignored);
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  // The result keeps this size even for a short or missing file: bytes not read stay zero.
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Ffmpeg(const std::string& arguments) { return RunCommand("ffmpeg -nostdin -v error -y " + arguments) == 0; }
