// Where a whole-card copy comes from: the open card, or a card file. Sources run on the calling thread
// and hand out the copy in its fixed order: the blank frame, the 43200 clock records, then every used
// slot's clusters in slot order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "card/CardFile.h"
#include "card/CopyPlan.h"
#include "ops/CopyChunk.h"
#include "ops/ReadBack.h"
#include "video/CDataFile.h"

class ICardSource {
public:
  virtual ~ICardSource() = default;
  // Fills the next chunk; false at the end, or on a failure when Failed() says so.
  bool Next(CopyChunk& chunk);
  bool Failed() const { return m_Failed; }
  const CardCopyPlan& Plan() const { return m_Plan; }

protected:
  virtual bool Fill(CopyChunk& chunk) = 0;
  CardCopyPlan m_Plan;
  bool m_Failed = false;

private:
  enum class Stage { BLANK, CLOCK, CLIPS, END };
  Stage m_Stage = Stage::BLANK;
  std::int32_t m_Record = 0;
  int m_Slot = 0;
  std::int32_t m_Cluster = 0;  // within the slot's clip
};

// The open card's device, read directly (the caller reports a failure with the card's read error).
// Unwritten parts of an image are not read at all.
class CCardDiskSource : public ICardSource {
public:
  CCardDiskSource(IBlockDevice& device, const CardCopyPlan& plan);

protected:
  bool Fill(CopyChunk& chunk) override;

private:
  bool ReadRecords(CopyChunk& chunk);
  IBlockDevice& m_Device;
  CHoleCursor m_Holes;  // the source is only read
};

enum class CardFileOpen { OK, CANT_OPEN, FOREIGN, UNKNOWN_VERSION, DAMAGED };

// A card file, checked before anything is taken from it and again while it is read.
class CCardFileSource : public ICardSource {
public:
  // files: where the card file is read (not owned; it outlives the source).
  explicit CCardFileSource(IFiles& files) : m_File(files) {}
  // Reads and checks the header, the directory and the clock map.
  CardFileOpen Open(const std::string& path);
  // Reads every part once and compares the checksums. progress(bytes) returns true to stop; false
  // when a part differs, cannot be read, or progress stopped it (then stopped is set).
  bool CheckParts(const std::function<bool(std::uint64_t)>& progress, bool& stopped);
  std::uint64_t GetFileSize() const { return m_Header.fileSize; }
  bool IsDamaged() const { return m_Damaged; }

protected:
  bool Fill(CopyChunk& chunk) override;

private:
  bool ReadPart(const CardFilePart& part, std::uint64_t at, std::uint8_t* bytes, std::size_t size);
  bool EndOfPart(std::size_t index, std::uint32_t crc);
  const CardFilePart* ClipPart(int slot) const;

  CDataFile m_File;
  CardFileHeader m_Header;
  std::vector<std::uint8_t> m_ClockMap;
  std::vector<std::uint32_t> m_Crc;    // per part, of what was read so far
  std::uint64_t m_RecordPosition = 0;  // next stored record within the records part
  bool m_Damaged = false;
};
