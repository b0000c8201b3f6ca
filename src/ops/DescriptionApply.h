// Making a card match a description: the description read, its clips and clock prepared, the plan
// made against the card, and then carried out with the card's own operations (delete, move, Loop,
// write clip, write clock), so that the card lock, the progress, Abort and the compaction journal
// are those of the single commands.
#pragma once
#include <string>

#include "ops/CardDescription.h"
#include "ops/DescriptionPlan.h"
#include "ops/DescriptionSources.h"

class CCardSession;

struct PreparedDescription {
  std::string path;
  CardDescription description;
  ResolvedSources sources;
  DescriptionPlan plan;
  WriteRate rate;
};

// Reads the description at path and prepares its clips and clock (converting and rendering into the
// cache what is not there yet); the card is not read, so the sources serve every card the description
// is applied to. The reader and the cache are the session's services'. False after telling the user
// what is wrong (with the line) or on Abort.
bool PrepareSources(CCardSession& session, const std::string& path, PreparedDescription& prepared);
// Plans prepared's description and sources against the open, formatted card, with the write rate of
// cards of its size. Nothing on the card changes. False after telling the user (MakeDescriptionPlan).
bool PlanForCard(CCardSession& session, PreparedDescription& prepared);
// PrepareSources, then PlanForCard: one card's whole preparation.
bool PrepareDescription(CCardSession& session, const std::string& path, PreparedDescription& prepared);

// Carries out a prepared plan on the same card: the clips that go are deleted, the moves made
// (MoveSlot's swaps), the new clips written (compacting when needed, under the move journal), the
// Loop flags set and the clock written, each behind its own progress display. confirm: ask first,
// showing the plan. A plan with nothing to do says so and writes nothing. Stops at the first step that
// fails or is aborted (told). True when the card now matches the description.
bool ApplyDescription(CCardSession& session, const PreparedDescription& prepared, bool confirm);

// "Apply description...": the open dialog, then PrepareDescription; shows the plan, and on Yes applies it.
void OnApplyDescription(CCardSession& session);
