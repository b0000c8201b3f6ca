// Where a whole-card copy goes: a card (or card image) written and then checked by reading it back, or
// a card file. Each target runs on a thread of its own; the fields it shares with the caller are
// atomics, the others are read once the thread has ended.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/CardFile.h"
#include "card/CardRecord.h"
#include "card/CopyPlan.h"
#include "ops/CopyChunk.h"
#include "ops/ReadBack.h"
#include "video/CDataFile.h"

enum class CopyResult {
  PENDING,
  MATCHED,         // written and read back equal
  OPEN_FAILED,     // could not be opened (missing, no access)
  IN_USE,          // another program holds it, or a disk is kept in the file
  SAME_AS_SOURCE,  // the card being copied
  TOO_SMALL,       // m_TotalClusters < the plan's need
  WRITE_FAILED,    // m_Error: the system's code
  READ_FAILED,     // reading it back failed
  MISMATCH,        // read back, but different
  ABORTED,
  FILE_FAILED,  // the card file could not be written (m_Error)
};

class CCopyTarget {
public:
  explicit CCopyTarget(std::string name) : m_Name(std::move(name)) {}
  virtual ~CCopyTarget() = default;
  const std::string& Name() const { return m_Name; }

  // On the target's thread, in this order; each returns false once m_Result says the target failed.
  virtual bool Begin(const CardCopyPlan& plan) = 0;
  virtual bool Put(const CopyChunk& chunk) = 0;
  virtual bool Finish(const CardCopyPlan& plan, const std::atomic<bool>& abort) = 0;

  std::atomic<CopyResult> m_Result{CopyResult::PENDING};  // set by the target's thread, watched by the caller
  int m_Error = 0;
  std::int32_t m_TotalClusters = 0;
  std::atomic<std::uint32_t> m_Done{0};  // progress steps: units written, then units checked
  std::atomic<bool> m_Checking{false};   // reading back

protected:
  bool Fail(CopyResult result, int error = 0) {
    m_Result = result;
    m_Error = error;
    return false;
  }
  std::string m_Name;
};

// Progress steps of a plan for one target: every unit written and checked.
std::uint32_t CopyUnits(const CardCopyPlan& plan);

// A card: a directory that lists clips emptied first, then the blank frame, the clock area, the clips, the final
// directory; then everything written is read back from the medium and compared.
class CDeviceTarget : public CCopyTarget {
public:
  // device: not owned when owned is null (the session's own card).
  CDeviceTarget(std::string name, std::unique_ptr<IBlockDevice> owned, IBlockDevice* device = nullptr);
  bool Begin(const CardCopyPlan& plan) override;
  bool Put(const CopyChunk& chunk) override;
  bool Finish(const CardCopyPlan& plan, const std::atomic<bool>& abort) override;

private:
  struct Written {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint32_t units;
    std::uint64_t hash;
  };
  bool Write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size, std::uint32_t units);
  bool WriteHashed(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size, std::uint32_t units,
                   std::uint64_t hash);
  bool PutZeroRecords(const CopyChunk& chunk, std::int32_t first, std::int32_t count);
  bool WriteRecord(const CardRecordBytes& record);
  bool ListsClips();
  bool Check(const std::atomic<bool>& abort);  // reads everything written back; true when it all matches

  std::unique_ptr<IBlockDevice> m_Owned;
  IBlockDevice* m_Device;
  CHoleCursor m_Holes;
  std::vector<Written> m_Written;
  std::vector<std::uint8_t> m_Scratch;
  std::uint32_t m_Units = 0;
};

// A card file (layout in card/CardFile.h), built in a temporary file that replaces its path when complete.
class CCardFileTarget : public CCopyTarget {
public:
  // files: where the card file is written (not owned; it outlives the target).
  CCardFileTarget(IFiles& files, std::string path);
  ~CCardFileTarget() override;
  bool Begin(const CardCopyPlan& plan) override;
  bool Put(const CopyChunk& chunk) override;
  bool Finish(const CardCopyPlan& plan, const std::atomic<bool>& abort) override;

private:
  bool Append(CardFilePart& part, const std::uint8_t* bytes, std::size_t size);
  CardFilePart& ClipPart(int slot);

  std::string m_Path;
  CDataFile m_File;
  CardFileHeader m_Header;
  std::vector<std::uint8_t> m_ClockMap;
  std::uint64_t m_Position = 0;
};
