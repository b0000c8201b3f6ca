// Recovering the clips of a card whose directory is damaged: the scan behind the progress display,
// the choice of slots, and the new directory, written only after the directory as found is saved.
// Nothing but the directory sector is ever written.
#pragma once
#include <string>
#include <vector>

#include "ops/CRecoveryScanner.h"

class CCardSession;
class CTexts;

constexpr int NO_SLOT = -1;

class CPicture;

// Scans the open card behind the progress display (Abort stops it; "Operation aborted." is told),
// then shortens the clips whose title frames show an earlier frame than their middle one to the
// length the title was drawn for. False when stopped or when a card read failed (told to the user).
// The second form goes on from where scanner stands (a scan begun between a window's events).
bool ScanForClips(CCardSession& session, RecoveryScan& scan);
bool ScanForClips(CCardSession& session, CRecoveryScanner& scanner, RecoveryScan& scan);
// The shortening alone, for a scan that was finished without it. False when stopped.
bool ShortenToTitles(CCardSession& session, RecoveryScan& scan);
// The found clip's first cluster as a 90 x 72 thumbnail. False when it cannot be read (told to the
// user) or decoded.
bool ReadFoundThumbnail(CCardSession& session, const FoundClip& clip, CPicture& thumbnail);
// Per found clip its slot: in the order found, every clip but the copies into slots 1 to 8.
std::vector<int> DefaultRecoverySlots(const RecoveryScan& scan);
// One slot (0..8 or NO_SLOT) per found clip, no slot twice, at least one clip listed.
bool IsRecoveryChoiceValid(const RecoveryScan& scan, const std::vector<int>& slots);
// The slot table that lists the chosen clips (loop flags clear, clip info from their trailers).
std::vector<SlotInfo> RecoveredSlotTable(const RecoveryScan& scan, const std::vector<int>& slots);

// Asks before a directory is written that lists the chosen clips.
bool AskToApplyRecovery(CCardSession& session, const RecoveryScan& scan, const std::vector<int>& slots);
// Saves the directory sector as found into backupPath (empty: a new file in the user's state folder;
// backupPath then names it), then writes the directory of the chosen clips and reads it back. True
// when the card lists them. A failure is told; when the old directory could not be saved, the card is
// as it was.
bool ApplyRecovery(CCardSession& session, const RecoveryScan& scan, const std::vector<int>& slots,
                   std::string& backupPath);
// Format on a card that holds recoverable clips asks once more, naming them. True to go on.
bool AskToFormatOverClips(CCardSession& session, const RecoveryScan& scan);

// "Sunset, 0:00:04.00, clusters 120 to 220", in the language of texts.
std::string DescribeFoundClip(const CTexts& texts, const FoundClip& clip);
// Whether the clip is certain, or why not, in the language of texts.
std::string DescribeCertainty(const CTexts& texts, const RecoveryScan& scan, const FoundClip& clip);
// The hint beside "Not formatted": "This card holds N clips that can be recovered".
std::string RecoverableClipsText(const CTexts& texts, std::size_t count);
