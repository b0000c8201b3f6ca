// The context menu of the card list: save the card to a card file, restore one onto it, copy it
// onto the other cards present, and save or apply a card description. Built afresh from the
// session's state each time it opens.
#pragma once
#include "ops/DescriptionSources.h"
#include "toml/CTomlDescriptionReader.h"

class CCardSession;
class QAction;
class QMenu;

// How the window reads descriptions and where it keeps their conversions: made once with the window.
struct CWindowDescriptions {
  CWindowDescriptions();
  CWindowDescriptions(const CWindowDescriptions&) = delete;
  CWindowDescriptions& operator=(const CWindowDescriptions&) = delete;
  CTomlDescriptionReader reader;
  DescriptionServices services;
};

// Fills menu with the commands (and a submenu of the other cards), enabled as the state allows.
void FillCardMenu(QMenu& menu, const CCardSession& session);
// Runs the command of an action FillCardMenu made.
void RunCardMenuAction(const QAction& action, CCardSession& session, const DescriptionServices& descriptions);
