// The platform's file system for tests that read and write real files, with a list of open cards of
// its own: a card opened with Opening() is one it never writes over.
#pragma once
#include "platform/CLinuxDriveAccess.h"
#include "platform/CLinuxFiles.h"

struct CTestFiles {
  CardOpening Opening() {
    CardOpening opening;
    opening.cards = &cards;
    return opening;
  }

  COpenCards cards;
  CLinuxFiles files{cards};
};
