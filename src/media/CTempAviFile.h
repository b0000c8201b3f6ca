// A temporary one-frame AVI file in the temp folder (name "Qiv" + unique part): header template,
// payload, trailer template. The file is deleted when the object goes, whatever happened.
#pragma once
#include <cstdint>
#include <span>
#include <string>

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
  const std::string& GetPath() const { return m_Path; }

private:
  std::string m_Path;
};
