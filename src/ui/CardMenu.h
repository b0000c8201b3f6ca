// The context menu of the card list: save the card to a card file, restore one onto it, copy it
// onto the other cards present, and save or apply a card description. Built afresh from the
// session's state each time it opens.
#pragma once
class CCardSession;
class QAction;
class QMenu;

// Fills menu with the commands (and a submenu of the other cards), enabled as the state allows.
void FillCardMenu(QMenu& menu, const CCardSession& session);
// Runs the command of an action FillCardMenu made.
void RunCardMenuAction(const QAction& action, CCardSession& session);
