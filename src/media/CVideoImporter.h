// The media layer's video importer: tells which files hold a video stream to convert, and converts one
// into a raw DV file that appears under its name only when the conversion has succeeded.
#pragma once
#include "video/IFiles.h"
#include "video/IVideoImporter.h"

class CVideoImporter : public IVideoImporter {
public:
  // files: where the converted files are written (not owned; it outlives the importer).
  explicit CVideoImporter(IFiles& files) : m_Files(files) {}
  VideoProbe Probe(const std::string& path) override;
  int Import(const std::string& source, const std::string& destination, const VideoImportOptions& options,
             const ImportProgress& progress) override;

private:
  IFiles& m_Files;
};
