// The file a conversion writes: a temporary file beside the target, renamed over it by Commit; without
// a Commit it is removed, so no partial file is ever left under the target's name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CImportOutput {
public:
  CImportOutput() = default;
  ~CImportOutput();
  CImportOutput(const CImportOutput&) = delete;
  CImportOutput& operator=(const CImportOutput&) = delete;

  // False when the target exists and is not a regular file, or its folder cannot take a new file.
  bool Open(const std::string& target);
  bool Write(const std::uint8_t* bytes, std::size_t length);
  bool Commit();

private:
  void Discard();

  int m_Handle = -1;
  std::string m_Target;
  std::string m_Temporary;
  std::uint64_t m_Written = 0;
  std::uint64_t m_Started = 0;  // written back up to here
};
