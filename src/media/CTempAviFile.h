// The temporary file of a one-frame AVI decode or encode, in the temp folder. It has no name (O_TMPFILE,
// or a "Qiv" file unlinked at once where the file system cannot make unnamed files), so not even a kill
// can leave it behind. Nothing outside the call needs its bytes, so the AVI itself is demuxed from
// memory; the file stands for the call's claim on the temp folder.
#pragma once

class CTempAviFile {
public:
  CTempAviFile() = default;
  ~CTempAviFile();
  CTempAviFile(const CTempAviFile&) = delete;
  CTempAviFile& operator=(const CTempAviFile&) = delete;

  // False when the temp folder cannot hold a new file.
  bool Create();
  int GetHandle() const { return m_Handle; }

private:
  int m_Handle = -1;
};
