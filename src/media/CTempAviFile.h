// A temporary one-frame AVI file in the temp folder: header template, payload, trailer template. The
// file has no name while it is used (O_TMPFILE, or a "Qiv" file unlinked at once where the file system
// cannot make unnamed files), so not even a kill can leave it behind. It is read through its descriptor.
#pragma once
#include <cstdint>
#include <span>

class CTempAviFile {
public:
  CTempAviFile() = default;
  ~CTempAviFile();
  CTempAviFile(const CTempAviFile&) = delete;
  CTempAviFile& operator=(const CTempAviFile&) = delete;

  // Creates the file and writes the three parts; false when the file cannot be made or written, or
  // a template is missing (empty).
  bool Write(std::span<const std::uint8_t> header, std::span<const std::uint8_t> payload,
             std::span<const std::uint8_t> trailer);
  // The open file, read and write, positioned at its end; -1 before a successful Write.
  int GetHandle() const { return m_Handle; }

private:
  int m_Handle = -1;
};
