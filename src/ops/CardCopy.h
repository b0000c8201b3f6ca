// Whole-card copies: the open card saved into a card file, a card file restored onto the open card,
// and the open card copied onto other cards at once, each checked by reading it back. The source is
// read once on the calling thread; every target is written on a thread of its own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ops/CCardSession.h"
#include "ops/CardSource.h"
#include "ops/CopyTarget.h"

// Told about the targets while a copy runs (every tenth of a second or so) and once at its end.
class ICopyObserver {
public:
  virtual ~ICopyObserver() = default;
  virtual void ShowTargets(const std::vector<CCopyTarget*>& targets, std::uint32_t total, bool last) = 0;
};

// Copies source onto every target behind the progress display; Abort stops them all. Returns false
// when the source failed (it reported nothing; the caller does). total of ShowTargets and the
// progress range: 2 x CopyUnits(plan) per target.
bool RunCardCopy(CCardSession& session, ICardSource& source, const std::vector<CCopyTarget*>& targets,
                 ICopyObserver* observer = nullptr);

// The open card's plan; false (told to the user) when its directory lists a clip outside the card or
// two clips on the same clusters.
bool MakeSourcePlan(CCardSession& session, CardCopyPlan& plan);

// "Save card to file...": the save dialog, then the card into that file.
void OnSaveCard(CCardSession& session);
// Saves the open card into path (the dialog already answered). True when the file is complete.
bool SaveCard(CCardSession& session, const std::string& path);
// "Restore card from file...": the open dialog, then RestoreCard.
void OnRestoreCard(CCardSession& session);
// Writes the card file at path onto the open card after asking; refuses a foreign or damaged file and
// a card too small before anything is written. True when the card matches the file.
bool RestoreCard(CCardSession& session, const std::string& path);

// A target the front end has opened (device null: it could not be opened; result says why).
struct CopyTargetRequest {
  std::string name;
  std::unique_ptr<IBlockDevice> device;
  CopyResult refused = CopyResult::OPEN_FAILED;  // used when device is null
};
// "Copy card to...": asks once, then copies the open card onto every target and reports each by
// name. Returns every target's result, in order (empty when nothing was done).
std::vector<CopyResult> CopyCardTo(CCardSession& session, std::vector<CopyTargetRequest>& targets,
                                   ICopyObserver* observer = nullptr);

// The window's "Copy card to...": the cards of the card list with these numbers n (CDisk::Open's n),
// opened through the session's drive access and named "CARD%d" as the list shows them.
std::vector<CopyResult> CopyCardToDrives(CCardSession& session, const std::vector<int>& drives);

// One line about a target's outcome, in the current language.
std::string CopyResultText(const CTexts& texts, const CCopyTarget& target, const CardCopyPlan& plan);
