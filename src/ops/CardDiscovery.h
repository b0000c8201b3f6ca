// Finding the cards among the drives, opening the one the user picked as the current card, showing
// its slots, and formatting it.
#pragma once

class CCardSession;
struct RecoveryScan;

// Rebuilds the card list from drives 1..15 and then selects a card. refresh = false is the first
// discovery, the one that tells the user about missing access rights.
void DiscoverCards(CCardSession& session, bool refresh);
// The first half of DiscoverCards: rebuilds and shows the card list without opening any card for
// work (nothing is written, locked, unmounted or asked a password for where the system can tell).
void FillCardList(CCardSession& session, bool refresh);
// Reopens the selected card (or closes the current one when there is none) and refills the slot list.
void SelectCard(CCardSession& session);
// The user picked item index of the card list.
void OnCardSelectionChanged(CCardSession& session, int index);
// Rebuilds the nine thumbnails and labels and the clock preview from the current card.
void FillClipList(CCardSession& session);
// The Format command: asks first, then writes an empty directory and the blank frame. On a card whose
// directory is damaged, recoverable names the clips found on it: it asks once more, naming them.
void OnFormat(CCardSession& session, const RecoveryScan* recoverable = nullptr);
