// What a card holds, as fingerprints (CContentHash) read from its device in large pieces: the frames
// of a slot's clip (its title frame left out, since the program draws it) and the clock area, the
// 43200 records in clock order (the bytes of a clock file of it). Files are fingerprinted here too,
// counted the same way, so that a description's fingerprints match the card's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ops/ClockTransfer.h"

class CCardSession;
class CContentHash;
class CDataFile;
class CDvSource;

// One progress display over several reads and writes, counted in bytes; Abort is polled at each step.
class CByteProgress {
public:
  CByteProgress(CCardSession& session, std::uint64_t totalBytes);  // BeginProgress
  ~CByteProgress();                                                // EndProgress
  CByteProgress(const CByteProgress&) = delete;
  CByteProgress& operator=(const CByteProgress&) = delete;
  // Counts bytes more as done; false once Abort was pressed (or a step failed and asked for it).
  bool Advance(std::uint64_t bytes);

private:
  CCardSession& m_Session;
  std::uint64_t m_Total;
  std::uint64_t m_Done = 0;
};

// Hands frame (144000 bytes each) of slot's clip, in order, to frame; it returns false to stop.
// False when a read failed (its read error told to the user), Abort was pressed, or frame stopped.
bool ReadSlotFrames(CCardSession& session, int slot, CByteProgress& progress,
                    const std::function<bool(const std::uint8_t* frame)>& frame);
bool FingerprintSlot(CCardSession& session, int slot, CByteProgress& progress, std::string& fingerprint);

// Hands the clock area in clock order to records, count records at a time; zero is true afterwards
// when the area holds zeros only (never written). Failures as ReadSlotFrames.
bool ReadClockArea(CCardSession& session, CByteProgress& progress,
                   const std::function<bool(const std::uint8_t* records, std::size_t count)>& records, bool& zero);
bool FingerprintClockArea(CCardSession& session, CByteProgress& progress, std::string& fingerprint, bool& zero);

// The bytes a slot's frames take on the card (what ReadSlotFrames reads).
std::uint64_t SlotFrameBytes(const CCardSession& session, int slot);

// The fingerprint of an open clip file's frames (144000 bytes each, in order), as a slot's. progress
// (none: nullptr) counts the bytes read. False when a frame cannot be read or on Abort.
bool FingerprintClipFile(CDvSource& clip, CByteProgress* progress, std::string& fingerprint);
// Adds the bytes of an open file, from its start, to hash (a clock file's fingerprint). progress as
// above; aborted tells an Abort from a failed read.
bool FingerprintFile(CDataFile& file, CByteProgress* progress, CContentHash& hash, bool& aborted);
